/*
 * Gives typed access to an accessibility element's attributes and searches the tree of elements
 * around it. The getters go through read() with the attribute's name and mostly turn an absent
 * value into an empty text, false, zero, null or an empty list. The searches build on children(),
 * visibleChildren() and parent(), so they query elements as they go. A process-wide factory,
 * guarded by a mutex, supplies the element used for the global timeout.
 */
#include "AXUIElement.h"

#include <QMutex>

namespace {

QMutex factoryMutex;
AXUIElement::SystemWideElementFactory systemWideElementFactory;

} // namespace

void AXUIElement::setSystemWideElementFactory(SystemWideElementFactory factory)
{
    QMutexLocker lock(&factoryMutex);
    systemWideElementFactory = std::move(factory);
}

void AXUIElement::setGlobalMessagingTimeout(float seconds)
{
    // The factory is copied under the lock and called after it is released, so a factory that
    // itself calls setSystemWideElementFactory() cannot deadlock.
    SystemWideElementFactory factory;
    {
        QMutexLocker lock(&factoryMutex);
        factory = systemWideElementFactory;
    }
    // Without an installed factory the timeout is dropped; it is not remembered for one installed
    // later.
    if (!factory)
        return;
    if (const AXUIElementRef systemWide = factory())
        systemWide->setMessagingTimeout(seconds);
}

QString AXUIElement::identifier() const
{
    return read<QString>(QStringLiteral("AXIdentifier")).value_or(QString());
}

QString AXUIElement::value() const
{
    return read<QString>(QStringLiteral("AXValue")).value_or(QString());
}

std::optional<qint64> AXUIElement::intValue() const
{
    // Stays optional so that a caller can tell a missing number from 0, which doubleValue()
    // cannot.
    return read<qint64>(QStringLiteral("AXValue"));
}

double AXUIElement::doubleValue() const
{
    return read<double>(QStringLiteral("AXValue")).value_or(0);
}

QString AXUIElement::title() const
{
    return read<QString>(QStringLiteral("AXTitle")).value_or(QString());
}

QString AXUIElement::role() const
{
    return read<QString>(QStringLiteral("AXRole")).value_or(QString());
}

std::optional<QString> AXUIElement::document() const
{
    return read<QString>(QStringLiteral("AXDocument"));
}

QString AXUIElement::elementDescription() const
{
    return read<QString>(QStringLiteral("AXDescription")).value_or(QString());
}

QString AXUIElement::roleDescription() const
{
    return read<QString>(QStringLiteral("AXRoleDescription")).value_or(QString());
}

QString AXUIElement::label() const
{
    return read<QString>(QStringLiteral("AXLabelValue")).value_or(QString());
}

bool AXUIElement::isFocused() const
{
    return read<bool>(QStringLiteral("AXFocused")).value_or(false);
}

bool AXUIElement::isEnabled() const
{
    return read<bool>(QStringLiteral("AXEnabled")).value_or(false);
}

bool AXUIElement::isHidden() const
{
    return read<bool>(QStringLiteral("AXHidden")).value_or(false);
}

bool AXUIElement::isFullScreen() const
{
    return read<bool>(QStringLiteral("AXFullScreen")).value_or(false);
}

std::optional<QPointF> AXUIElement::position() const
{
    return read<QPointF>(QStringLiteral("AXPosition"));
}

std::optional<QSizeF> AXUIElement::size() const
{
    return read<QSizeF>(QStringLiteral("AXSize"));
}

std::optional<QRectF> AXUIElement::rect() const
{
    // Position and size are two separate reads; without a position, the size is not asked for.
    const std::optional<QPointF> origin = position();
    if (!origin)
        return std::nullopt;
    const std::optional<QSizeF> extent = size();
    if (!extent)
        return std::nullopt;
    return QRectF(*origin, *extent);
}

std::optional<AXUIElement::ClosedRange> AXUIElement::selectedTextRange() const
{
    const std::optional<AXTextRange> range = read<AXTextRange>(QStringLiteral("AXSelectedTextRange"));
    if (!range)
        return std::nullopt;
    // The upper bound is location plus length: location 5 and length 3 give 5 to 8, and a bare
    // caret at 5 gives 5 to 5.
    return ClosedRange{range->location, range->location + range->length};
}

AXUIElementRef AXUIElement::element(const QString &key) const
{
    return read<AXUIElementRef>(key).value_or(nullptr);
}

QList<AXUIElementRef> AXUIElement::elements(const QString &key) const
{
    return read<QList<AXUIElementRef>>(key).value_or(QList<AXUIElementRef>());
}

AXUIElementRef AXUIElement::focusedElement() const
{
    return element(QStringLiteral("AXFocusedUIElement"));
}

AXUIElementRef AXUIElement::window() const
{
    return element(QStringLiteral("AXWindow"));
}

AXUIElementRef AXUIElement::focusedWindow() const
{
    return element(QStringLiteral("AXFocusedWindow"));
}

AXUIElementRef AXUIElement::topLevelElement() const
{
    return element(QStringLiteral("AXTopLevelUIElement"));
}

AXUIElementRef AXUIElement::parent() const
{
    return element(QStringLiteral("AXParent"));
}

AXUIElementRef AXUIElement::menuBar() const
{
    return element(QStringLiteral("AXMenuBar"));
}

AXUIElementRef AXUIElement::verticalScrollBar() const
{
    return element(QStringLiteral("AXVerticalScrollBar"));
}

QList<AXUIElementRef> AXUIElement::children() const
{
    return elements(QStringLiteral("AXChildren"));
}

QList<AXUIElementRef> AXUIElement::windows() const
{
    return elements(QStringLiteral("AXWindows"));
}

QList<AXUIElementRef> AXUIElement::rows() const
{
    return elements(QStringLiteral("AXRows"));
}

QList<AXUIElementRef> AXUIElement::visibleChildren() const
{
    return elements(QStringLiteral("AXVisibleChildren"));
}

bool AXUIElement::isSourceEditor() const
{
    return elementDescription() == u"Source Editor";
}

AXUIElementRef AXUIElement::child(const std::optional<QString> &identifier, const std::optional<QString> &title,
                                  const std::optional<QString> &role) const
{
    // An absent criterion matches everything, so with none given the first direct child is
    // returned. Attributes are read only as far as needed: a wrong identifier spares the title and
    // role reads.
    return firstChild([&](const AXUIElement &element) {
        return (!identifier || element.identifier() == *identifier) && (!title || element.title() == *title)
               && (!role || element.role() == *role);
    });
}

QList<AXUIElementRef> AXUIElement::children(const Predicate &test) const
{
    // Matching direct children come first, then the matches below each child in turn. If A, its
    // child A1 and A's sibling B all match, the result is A, B, A1.
    const QList<AXUIElementRef> direct = children();
    QList<AXUIElementRef> found;
    for (const AXUIElementRef &child : direct)
        if (test(*child))
            found.append(child);
    // Children that matched are searched as well, so a match may lie inside another.
    for (const AXUIElementRef &child : direct)
        found.append(child->children(test));
    return found;
}

AXUIElementRef AXUIElement::firstChild(const Predicate &test) const
{
    const QList<AXUIElementRef> direct = children();
    for (const AXUIElementRef &child : direct)
        if (test(*child))
            return child;
    // Each subtree is searched to the bottom before the next, so the nearest match need not win: a
    // grandchild of A is found before a direct child of its later sibling B.
    for (const AXUIElementRef &child : direct)
        if (AXUIElementRef found = child->firstChild(test))
            return found;
    return nullptr;
}

AXUIElementRef AXUIElement::firstParent(const Predicate &test) const
{
    // Starts at the parent, so the element itself is never tested.
    for (AXUIElementRef ancestor = parent(); ancestor; ancestor = ancestor->parent())
        if (test(*ancestor))
            return ancestor;
    return nullptr;
}

AXUIElementRef AXUIElement::visibleChild(const QString &identifier) const
{
    for (const AXUIElementRef &child : visibleChildren()) {
        if (child->identifier() == identifier)
            return child;
        // Unlike firstChild(), a child's visible descendants are searched before its next sibling
        // is looked at.
        if (AXUIElementRef found = child->visibleChild(identifier))
            return found;
    }
    return nullptr;
}

void AXUIElement::traverse(const Visitor &visitor) const
{
    walk(visitor, 0);
}

// Visits this element before its children. The return value tells the parent's loop how to go on,
// so it can differ from what the visitor answered.
SearchNextStep AXUIElement::walk(const Visitor &visitor, int depth) const
{
    const SearchNextStep answer = visitor(*this, depth);
    switch (answer) {
    case SearchNextStep::stopSearching:
        return SearchNextStep::stopSearching;
    case SearchNextStep::skipDescendants:
        // Only this subtree is skipped; the parent continues with the next sibling.
        return SearchNextStep::continueSearching;
    case SearchNextStep::skipDescendantsAndSiblings:
        return SearchNextStep::skipSiblings;
    case SearchNextStep::continueSearching:
    // The children are still visited in this case; the siblings are dropped afterwards, when the
    // answer is returned below.
    case SearchNextStep::skipSiblings:
        break;
    }
    for (const AXUIElementRef &child : children()) {
        const SearchNextStep childAnswer = child->walk(visitor, depth + 1);
        if (childAnswer == SearchNextStep::stopSearching)
            return SearchNextStep::stopSearching;
        // Ends this level only. If the second of four children answers skipSiblings, the last two
        // are not visited, but this element returns its own answer and its siblings are
        // unaffected.
        if (childAnswer == SearchNextStep::skipSiblings)
            break;
    }
    return answer;
}
