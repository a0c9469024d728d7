#pragma once

#include <CodeExtensions/AXUIElement.h>

#include <QHash>
#include <QStringList>

#include <memory>

// An element of an in-memory tree. Attributes hold a value or an error code; AXChildren and
// AXParent follow the tree. Every read is written to a shared journal as "<name>.<attribute>".
class FakeElement : public AXUIElement, public std::enable_shared_from_this<FakeElement>
{
public:
    using Journal = std::shared_ptr<QStringList>;

    explicit FakeElement(QString name, Journal journal = std::make_shared<QStringList>());

    // Makes a child of this element that shares its journal.
    std::shared_ptr<FakeElement> addChild(const QString &name);

    void set(const QString &attribute, AXAttributeValue value) { attributes_.insert(attribute, {AXError::Code::success, std::move(value)}); }
    void fail(const QString &attribute, AXError::Code code) { attributes_.insert(attribute, {code, std::nullopt}); }

    Lookup copyAttributeValue(const QString &attribute) const override;
    Lookup copyParameterizedAttributeValue(const QString &attribute, const AXAttributeValue &parameter) const override;
    AXError::Code setMessagingTimeout(float seconds) override;

    QString name() const { return name_; }
    const Journal &journal() const { return journal_; }
    std::optional<float> messagingTimeout() const { return messagingTimeout_; }
    std::optional<AXAttributeValue> lastParameter() const { return lastParameter_; }

private:
    QString name_;
    Journal journal_;
    QHash<QString, Lookup> attributes_;
    QList<std::shared_ptr<FakeElement>> children_;
    std::weak_ptr<FakeElement> parent_;
    std::optional<float> messagingTimeout_;
    mutable std::optional<AXAttributeValue> lastParameter_;
};
