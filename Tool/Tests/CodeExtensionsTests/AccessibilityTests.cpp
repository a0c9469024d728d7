/*
 * Exercises the attribute readers, typed reads, tree searches and messaging timeouts of
 * AXUIElement on FakeElement objects, whose attributes the tests set or make fail. Typed reads
 * through copyValue throw an AXError when the value is missing or of the wrong kind, while named
 * readers such as title() or parent() turn the same cases into an empty or absent result. The
 * search tests use the small Tree below and compare elements by name, with nameOf and namesOf
 * turning results into text.
 */
#include "FakeElement.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// R with the children A and B; A has the child A1.
struct Tree
{
    // Members are initialised in the order they are declared. The root has to come first and A
    // before A1, because each child is made through its parent.
    std::shared_ptr<FakeElement> root = std::make_shared<FakeElement>("R");
    std::shared_ptr<FakeElement> a = root->addChild("A");
    std::shared_ptr<FakeElement> b = root->addChild("B");
    std::shared_ptr<FakeElement> a1 = a->addChild("A1");

    Tree()
    {
        // Identifiers are the lower-case names, so A1 is searched for as a1 while results are
        // still compared as A1.
        for (const auto &element : {root, a, b, a1})
            element->set("AXIdentifier", element->name().toLower());
    }
};

// The cast is unchecked, so it may only be given elements made from FakeElement, as all elements
// here are.
QString nameOf(const AXUIElement &element)
{
    return static_cast<const FakeElement &>(element).name();
}

QStringList namesOf(const QList<AXUIElementRef> &elements)
{
    QStringList names;
    for (const AXUIElementRef &element : elements)
        names.append(nameOf(*element));
    return names;
}

// An empty reference becomes the text none, which lets a search without a result be compared like
// any other.
QString nameOf(const AXUIElementRef &element)
{
    return element ? nameOf(*element) : QStringLiteral("none");
}

} // namespace

TEST(AXUIElement, TextReadersFallBackToEmptyText)
{
    FakeElement element("E");
    // The four text attributes cover the four outcomes: a value of the wrong kind, a proper text,
    // a failed read, and an identifier that was not set.
    element.set("AXTitle", qint64(42));
    element.set("AXRole", QStringLiteral("AXButton"));
    element.fail("AXValue", AXError::Code::cannotComplete);

    EXPECT_EQ(element.title(), "");
    EXPECT_EQ(element.role(), "AXButton");
    EXPECT_EQ(element.value(), "");
    EXPECT_EQ(element.identifier(), "");
    // The document is optional, so a missing one is absent rather than an empty text.
    EXPECT_FALSE(element.document());

    try {
        element.copyValue<QString>("AXTitle");
        ADD_FAILURE() << "a number read as text";
    } catch (const AXError &error) {
        // The lookup itself worked and only the conversion failed, so the error carries the code
        // success. Callers cannot take that code to mean that they got a value.
        EXPECT_EQ(error.code(), AXError::Code::success);
        EXPECT_EQ(error, AXError(AXError::Code::success));
    }
    try {
        element.copyValue<QString>("AXValue");
        ADD_FAILURE() << "a failed read gave a value";
    } catch (const AXError &error) {
        // The enumerator's number is the raw error code, and the description is built from the
        // domain and that number.
        EXPECT_EQ(static_cast<int>(error.code()), -25204);
        EXPECT_EQ(AXError::domain(), "ApplicationServices.AXError");
        EXPECT_EQ(error.description(), "ApplicationServices.AXError error -25204");
    }
    EXPECT_THROW(element.copyValue<QString>("AXDocument"), AXError);
}

TEST(AXUIElement, OptionalWantedTypesAcceptAMissingValue)
{
    FakeElement element("E");
    element.set("AXDocument", QStringLiteral("file:///a.swift"));
    // Asking for an optional does not soften a failed read: even the code noValue is thrown.
    element.fail("AXHelp", AXError::Code::noValue);
    EXPECT_EQ(element.copyValue<std::optional<QString>>("AXDocument"), "file:///a.swift");
    EXPECT_EQ(element.document(), "file:///a.swift");
    EXPECT_THROW(element.copyValue<std::optional<QString>>("AXHelp"), AXError);

    // A successful read with no value: only a wanted type that admits absence takes it.
    struct EmptyValue : FakeElement
    {
        EmptyValue() : FakeElement("Empty") {}
        Lookup copyAttributeValue(const QString &) const override { return {}; }
    } empty;
    EXPECT_EQ(empty.copyValue<std::optional<QString>>("AXDocument"), std::nullopt);
    EXPECT_THROW(empty.copyValue<QString>("AXDocument"), AXError);
    EXPECT_THROW(empty.copyValue<AXUIElementRef>("AXParent"), AXError);
    // The typed read of AXParent just above throws, whereas the named reader gives no element.
    EXPECT_FALSE(empty.parent());
}

TEST(AXUIElement, NumberAndTruthReaders)
{
    FakeElement element("E");
    EXPECT_FALSE(element.intValue());
    // The two number readers fall back differently: intValue() gives nothing and doubleValue()
    // gives 0, so with the latter a missing value looks like a real zero.
    EXPECT_EQ(element.doubleValue(), 0);
    EXPECT_FALSE(element.isFocused());

    element.set("AXValue", qint64(3));
    element.set("AXFocused", true);
    // A text is not taken as a truth value, whatever it says, so isEnabled() below is false.
    element.set("AXEnabled", QStringLiteral("yes"));
    EXPECT_EQ(element.intValue(), 3);
    EXPECT_EQ(element.doubleValue(), 3.0);
    EXPECT_TRUE(element.isFocused());
    EXPECT_FALSE(element.isEnabled());

    element.set("AXValue", 2.5);
    // A whole number can be read as a double, as 3 gives 3.0, but 2.5 is not cut down to an
    // integer.
    EXPECT_FALSE(element.intValue());
    EXPECT_EQ(element.doubleValue(), 2.5);
    EXPECT_EQ(element.value(), "");
}

TEST(AXUIElement, PackedValues)
{
    FakeElement element("E");
    element.set("AXPosition", QPointF(10, 20));
    EXPECT_EQ(element.position(), QPointF(10, 20));
    EXPECT_FALSE(element.size());
    // The rectangle needs both the position and the size. With (10, 20) and 30 by 40 it becomes
    // (10, 20, 30, 40) further down.
    EXPECT_FALSE(element.rect());

    element.set("AXSize", QSizeF(30, 40));
    EXPECT_EQ(element.rect(), QRectF(10, 20, 30, 40));
    element.set("AXPosition", QSizeF(1, 2));
    EXPECT_FALSE(element.position()) << "a packed value of another kind";
    EXPECT_FALSE(element.rect());

    element.set("AXSelectedTextRange", AXTextRange{5, 0});
    // The attribute holds a start and a length, the result a start and an end. A caret {5, 0}
    // gives 5 to 5, and {5, 3} gives 5 to 5 + 3 = 8.
    EXPECT_EQ(element.selectedTextRange(), (AXUIElement::ClosedRange{5, 5}));
    element.set("AXSelectedTextRange", AXTextRange{5, 3});
    EXPECT_EQ(element.selectedTextRange(), (AXUIElement::ClosedRange{5, 8}));
    element.set("AXSelectedTextRange", QPointF(5, 3));
    EXPECT_FALSE(element.selectedTextRange());
}

TEST(AXUIElement, ElementReaders)
{
    Tree tree;
    tree.root->set("AXFocusedUIElement", AXUIElementRef(tree.a1));
    tree.root->set("AXWindows", QList<AXUIElementRef>{tree.a, tree.b});
    // An attribute of the wrong kind makes the element reader give no element instead of throwing.
    tree.root->set("AXMenuBar", QStringLiteral("not an element"));
    EXPECT_EQ(nameOf(tree.root->focusedElement()), "A1");
    EXPECT_EQ(namesOf(tree.root->windows()), QStringList({"A", "B"}));
    EXPECT_EQ(nameOf(tree.a1->parent()), "A");
    EXPECT_FALSE(tree.root->parent());
    EXPECT_FALSE(tree.root->menuBar());
    EXPECT_FALSE(tree.root->window());
    // List readers give an empty list when the attribute is missing, so callers can loop without a
    // check.
    EXPECT_TRUE(tree.root->rows().isEmpty());
    EXPECT_TRUE(tree.b->children().isEmpty());
}

TEST(AXUIElement, ParameterizedReads)
{
    FakeElement element("E");
    element.set("AXStringForRange", QStringLiteral("let"));
    EXPECT_EQ(element.copyParameterizedValue<QString>("AXStringForRange", AXTextRange{0, 3}), "let");
    // The range has to reach the element unchanged, packed as an attribute value.
    EXPECT_EQ(element.lastParameter(), AXAttributeValue(AXTextRange{0, 3}));
    EXPECT_THROW(element.copyParameterizedValue<bool>("AXStringForRange", AXTextRange{0, 3}), AXError);
}

TEST(AXUIElement, SourceEditorIsRecognisedByItsExactDescription)
{
    // Case and trailing spaces count, and an element without a description is not an editor.
    const struct
    {
        std::optional<QString> description;
        bool isSourceEditor;
    } cases[] = {{"Source Editor", true}, {"source editor", false}, {"Source Editor ", false}, {std::nullopt, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.description.value_or("none").toStdString());
        FakeElement element("E");
        if (c.description)
            element.set("AXDescription", *c.description);
        EXPECT_EQ(element.isSourceEditor(), c.isSourceEditor);
    }
}

TEST(AXUIElement, MessagingTimeouts)
{
    FakeElement element("E");
    element.setMessagingTimeout(1.5f);
    EXPECT_EQ(element.messagingTimeout(), 1.5f);

    // Without an accessibility interface there is no system-wide element: nothing happens.
    AXUIElement::setGlobalMessagingTimeout(2);

    struct SystemWide : FakeElement
    {
        explicit SystemWide(std::optional<float> &timeout) : FakeElement("SystemWide"), timeout(timeout) {}
        AXError::Code setMessagingTimeout(float seconds) override
        {
            timeout = seconds;
            return AXError::Code::success;
        }
        // A reference to the test's own variable, because the element is destroyed before the test
        // looks at the value.
        std::optional<float> &timeout;
    };
    std::optional<float> timeout;
    // A weak pointer watches the element without keeping it alive, so expired() tells whether the
    // call let go of it.
    std::weak_ptr<SystemWide> made;
    AXUIElement::setSystemWideElementFactory([&] {
        auto systemWide = std::make_shared<SystemWide>(timeout);
        made = systemWide;
        return systemWide;
    });
    AXUIElement::setGlobalMessagingTimeout(0.25f);
    EXPECT_EQ(timeout, 0.25f);
    EXPECT_TRUE(made.expired()) << "the system-wide element is let go after the call";
    // The factory is shared by the whole process and its lambda refers to this test's locals, so
    // it has to be removed before they go out of scope.
    AXUIElement::setSystemWideElementFactory({});
}

// Each visit is recorded as name followed by depth, with the start at depth 0. A1 in the lists
// therefore means A at depth 1, and A12 means A1 at depth 2.
TEST(AXUIElement, TraverseOrders)
{
    struct Case
    {
        const char *name;
        QString answeringElement;
        SearchNextStep answer;
        QStringList visited;
    };
    // Skipping the siblings of A still visits A1 below it but not B. The same answer from A1 ends
    // only the loop over A's children, so B is still visited, whereas stopping at A1 ends the
    // whole walk.
    const Case cases[] = {
        {"continue everywhere", "", SearchNextStep::continueSearching, {"R0", "A1", "A12", "B1"}},
        {"skip descendants of the start", "R", SearchNextStep::skipDescendants, {"R0"}},
        {"skip descendants of A", "A", SearchNextStep::skipDescendants, {"R0", "A1", "B1"}},
        {"skip descendants and siblings of A", "A", SearchNextStep::skipDescendantsAndSiblings, {"R0", "A1"}},
        {"skip siblings of A", "A", SearchNextStep::skipSiblings, {"R0", "A1", "A12"}},
        {"stop at A1", "A1", SearchNextStep::stopSearching, {"R0", "A1", "A12"}},
        {"skip siblings of A1 ends A's loop only", "A1", SearchNextStep::skipSiblings, {"R0", "A1", "A12", "B1"}},
        {"stop at the start", "R", SearchNextStep::stopSearching, {"R0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        QStringList visited;
        tree.root->traverse([&](const AXUIElement &element, int depth) {
            visited.append(nameOf(element) + QString::number(depth));
            // One chosen element gives the answer under test and the others continue. The empty
            // name in the first row matches no element.
            return nameOf(element) == c.answeringElement ? c.answer : SearchNextStep::continueSearching;
        });
        EXPECT_EQ(visited, c.visited);
    }
}

TEST(AXUIElement, ChildrenWhereListsEachLevelBeforeTheSubtrees)
{
    Tree tree;
    EXPECT_EQ(namesOf(tree.root->children([](const AXUIElement &) { return true; })), QStringList({"A", "B", "A1"}));
    // The condition filters the result but does not cut off the search: A is refused, yet its
    // child A1 is still listed.
    EXPECT_EQ(namesOf(tree.root->children([](const AXUIElement &element) { return nameOf(element) != "A"; })), QStringList({"B", "A1"}));
    EXPECT_TRUE(tree.b->children([](const AXUIElement &) { return true; }).isEmpty());
}

TEST(AXUIElement, FirstChildComparesDirectChildrenFirst)
{
    Tree tree;
    tree.a1->set("AXRole", QStringLiteral("AXGroup"));
    tree.b->set("AXRole", QStringLiteral("AXGroup"));
    tree.b->set("AXTitle", QStringLiteral("Bee"));

    // Both A1 and B are groups. A1 would come first going depth first, but B is a direct child of
    // the start and wins.
    EXPECT_EQ(nameOf(tree.root->child(std::nullopt, std::nullopt, QStringLiteral("AXGroup"))), "B");
    // All criteria given have to hold together, so the identifier now rules B out and the search
    // goes on to A1.
    EXPECT_EQ(nameOf(tree.root->child(QStringLiteral("a1"), std::nullopt, QStringLiteral("AXGroup"))), "A1");
    EXPECT_EQ(nameOf(tree.root->child(QStringLiteral("b"), QStringLiteral("Bee"), std::nullopt)), "B");
    EXPECT_EQ(nameOf(tree.root->child(QStringLiteral("b"), QStringLiteral("Other"), std::nullopt)), "none");
    // A criterion left out matches anything, so with none given the first direct child is the
    // result.
    EXPECT_EQ(nameOf(tree.root->child(std::nullopt, std::nullopt, std::nullopt)), "A");
    EXPECT_EQ(nameOf(tree.root->child(QStringLiteral("r"), std::nullopt, std::nullopt)), "none") << "the start is never tested";

    // The search by condition keeps the same order as child(), direct children before deeper ones.
    EXPECT_EQ(nameOf(tree.root->firstChild([](const AXUIElement &element) { return element.role() == "AXGroup"; })), "B");
    EXPECT_EQ(nameOf(tree.a->firstChild([](const AXUIElement &element) { return element.role() == "AXGroup"; })), "A1");
}

TEST(AXUIElement, FirstParentWalksUp)
{
    Tree tree;
    tree.root->set("AXRole", QStringLiteral("AXWindow"));
    EXPECT_EQ(nameOf(tree.a1->firstParent([](const AXUIElement &element) { return element.role() == "AXWindow"; })), "R");
    // The walk begins at the parent: a condition that is true for everything gives A, not A1
    // itself.
    EXPECT_EQ(nameOf(tree.a1->firstParent([](const AXUIElement &) { return true; })), "A");
    EXPECT_EQ(nameOf(tree.a1->firstParent([](const AXUIElement &) { return false; })), "none");
    EXPECT_EQ(nameOf(tree.root->firstParent([](const AXUIElement &) { return true; })), "none");
}

TEST(AXUIElement, VisibleChildSearchesDepthFirst)
{
    Tree tree;
    // This search follows AXVisibleChildren rather than the ordinary children, so the links have
    // to be set separately.
    tree.root->set("AXVisibleChildren", QList<AXUIElementRef>{tree.a, tree.b});
    tree.a->set("AXVisibleChildren", QList<AXUIElementRef>{tree.a1});
    // Drops reads recorded earlier, so that the journal holds only those made by the search.
    tree.root->journal()->clear();

    EXPECT_EQ(nameOf(tree.root->visibleChild("b")), "B");
    QStringList compared;
    // Entries have the form element.attribute, so the part before the first dot names the element
    // whose identifier was read. The root's journal also holds the reads made on its descendants.
    for (const QString &read : *tree.root->journal())
        if (read.endsWith(".AXIdentifier"))
            compared.append(read.section(u'.', 0, 0));
    // A1 is compared before B, so this search goes down each branch first, unlike child(). The
    // start R is not compared, which is why looking for r below finds nothing.
    EXPECT_EQ(compared, QStringList({"A", "A1", "B"}));

    EXPECT_EQ(nameOf(tree.root->visibleChild("a1")), "A1");
    EXPECT_EQ(nameOf(tree.root->visibleChild("missing")), "none");
    EXPECT_EQ(nameOf(tree.root->visibleChild("r")), "none");
}
