/*
 * Answers attribute reads from stored results first and from the tree's own links otherwise,
 * noting each read in the journal that a parent passes on to its children. Parents own their
 * children; children refer back weakly, so a tree has no ownership cycle.
 */
#include "FakeElement.h"

FakeElement::FakeElement(QString name, Journal journal) : name_(std::move(name)), journal_(std::move(journal)) {}

std::shared_ptr<FakeElement> FakeElement::addChild(const QString &name)
{
    auto child = std::make_shared<FakeElement>(name, journal_);
    // Empty unless a shared_ptr owns this element; AXParent would then answer noValue.
    child->parent_ = weak_from_this();
    children_.append(child);
    return child;
}

AXUIElement::Lookup FakeElement::copyAttributeValue(const QString &attribute) const
{
    // Written before the lookup, so failed reads are in the journal too.
    journal_->append(name_ + u'.' + attribute);
    if (attribute == u"AXChildren" && !attributes_.contains(attribute)) {
        if (children_.isEmpty())
            return {AXError::Code::noValue, std::nullopt};
        return {AXError::Code::success, QList<AXUIElementRef>(children_.begin(), children_.end())};
    }
    if (attribute == u"AXParent" && !attributes_.contains(attribute)) {
        if (const auto parent = parent_.lock())
            return {AXError::Code::success, AXUIElementRef(parent)};
        return {AXError::Code::noValue, std::nullopt};
    }
    return attributes_.value(attribute, Lookup{AXError::Code::attributeUnsupported, std::nullopt});
}

AXUIElement::Lookup FakeElement::copyParameterizedAttributeValue(const QString &attribute, const AXAttributeValue &parameter) const
{
    lastParameter_ = parameter;
    return copyAttributeValue(attribute);
}

AXError::Code FakeElement::setMessagingTimeout(float seconds)
{
    messagingTimeout_ = seconds;
    return AXError::Code::success;
}
