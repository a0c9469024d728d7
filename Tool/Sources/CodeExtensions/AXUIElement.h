#pragma once

#include "AXAttributeValue.h"
#include "AXError.h"
#include "SearchNextStep.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cmath>
#include <functional>
#include <optional>
#include <type_traits>

// An element of another application's user interface, as the platform's accessibility interface
// shows it. A platform implements the three raw calls; the typed reads, the searches and the walk
// are written once over them. Every read is one raw call; the searches repeat reads for every
// element they visit.
class AXUIElement
{
public:
    // One raw read: the platform's result code and, on success, the value (possibly none).
    struct Lookup
    {
        AXError::Code code = AXError::Code::success;
        std::optional<AXAttributeValue> value;
    };

    // A closed range of text offsets: a caret at 5 is 5...5.
    struct ClosedRange
    {
        qint64 lowerBound = 0;
        qint64 upperBound = 0;
        friend bool operator==(const ClosedRange &, const ClosedRange &) = default;
    };

    using Predicate = std::function<bool(const AXUIElement &)>;
    using Visitor = std::function<SearchNextStep(const AXUIElement &element, int depth)>;

    virtual ~AXUIElement() = default;

    virtual Lookup copyAttributeValue(const QString &attribute) const = 0;
    virtual Lookup copyParameterizedAttributeValue(const QString &attribute, const AXAttributeValue &parameter) const = 0;
    // The platform's code is handed back, not thrown.
    virtual AXError::Code setMessagingTimeout(float seconds) = 0;

    // Makes the platform's system-wide element; none where there is no accessibility interface.
    using SystemWideElementFactory = std::function<AXUIElementRef()>;
    static void setSystemWideElementFactory(SystemWideElementFactory factory);
    // Sets the time-out on a system-wide element made for the call and let go after it.
    static void setGlobalMessagingTimeout(float seconds);

    // The attribute as T, or throws AXError: the platform's code, or success (0) when the value
    // is missing or of another type. A std::optional T accepts a missing value.
    template<typename T>
    T copyValue(const QString &key) const
    {
        return required<T>(copyAttributeValue(key));
    }
    template<typename T>
    T copyParameterizedValue(const QString &key, const AXAttributeValue &parameters) const
    {
        return required<T>(copyParameterizedAttributeValue(key, parameters));
    }

    // Readers: none throws; an error, a missing value or one of another type gives the fallback
    // (empty text, false, 0, none, no elements).
    QString identifier() const;
    QString value() const;
    std::optional<qint64> intValue() const;
    double doubleValue() const;
    QString title() const;
    QString role() const;
    std::optional<QString> document() const;
    QString elementDescription() const;
    QString roleDescription() const;
    QString label() const;
    bool isFocused() const;
    bool isEnabled() const;
    bool isHidden() const;
    bool isFullScreen() const;
    std::optional<QPointF> position() const;
    std::optional<QSizeF> size() const;
    // Position then size; none when either is missing.
    std::optional<QRectF> rect() const;
    std::optional<ClosedRange> selectedTextRange() const;
    AXUIElementRef focusedElement() const;
    AXUIElementRef window() const;
    AXUIElementRef focusedWindow() const;
    AXUIElementRef topLevelElement() const;
    AXUIElementRef parent() const;
    AXUIElementRef menuBar() const;
    AXUIElementRef verticalScrollBar() const;
    QList<AXUIElementRef> children() const;
    QList<AXUIElementRef> windows() const;
    QList<AXUIElementRef> rows() const;
    QList<AXUIElementRef> visibleChildren() const;

    // The description is exactly "Source Editor".
    bool isSourceEditor() const;

    // Searches below this element (which is never tested itself). child and firstChild compare
    // all direct children before going down a level, one child's subtree after the other.
    AXUIElementRef child(const std::optional<QString> &identifier, const std::optional<QString> &title,
                         const std::optional<QString> &role) const;
    QList<AXUIElementRef> children(const Predicate &test) const;
    AXUIElementRef firstChild(const Predicate &test) const;
    AXUIElementRef firstParent(const Predicate &test) const;
    // Depth first over the visible children.
    AXUIElementRef visibleChild(const QString &identifier) const;
    // Walks the tree from this element (depth 0) as the visitor's answers steer it.
    void traverse(const Visitor &visitor) const;

private:
    template<typename T>
    struct IsOptional : std::false_type
    {
    };
    template<typename T>
    struct IsOptional<std::optional<T>> : std::true_type
    {
    };

    // The value as T: numbers convert when exact, an element reference must not be empty.
    template<typename T>
    static std::optional<T> take(const AXAttributeValue &value)
    {
        if (const T *exact = std::get_if<T>(&value)) {
            if constexpr (std::is_same_v<T, AXUIElementRef>)
                return *exact ? std::optional<T>(*exact) : std::nullopt;
            return *exact;
        }
        if constexpr (std::is_same_v<T, double>) {
            if (const qint64 *integer = std::get_if<qint64>(&value))
                return static_cast<double>(*integer);
        }
        if constexpr (std::is_same_v<T, qint64>) {
            if (const double *real = std::get_if<double>(&value); real && std::trunc(*real) == *real && std::abs(*real) < 9.2e18)
                return static_cast<qint64>(*real);
        }
        return std::nullopt;
    }

    // The lookup's value as T; none on any failure.
    template<typename T>
    static std::optional<T> taken(const Lookup &lookup)
    {
        if (lookup.code != AXError::Code::success)
            return std::nullopt;
        if constexpr (IsOptional<T>::value) {
            if (!lookup.value)
                return T();
            if (auto value = take<typename T::value_type>(*lookup.value))
                return T(std::move(*value));
            return std::nullopt;
        } else {
            return lookup.value ? take<T>(*lookup.value) : std::nullopt;
        }
    }

    template<typename T>
    static T required(const Lookup &lookup)
    {
        if (lookup.code != AXError::Code::success)
            throw AXError(lookup.code);
        std::optional<T> value = taken<T>(lookup);
        if (!value)
            throw AXError(AXError::Code::success);
        return std::move(*value);
    }

    template<typename T>
    std::optional<T> read(const QString &key) const
    {
        return taken<T>(copyAttributeValue(key));
    }

    AXUIElementRef element(const QString &key) const;
    QList<AXUIElementRef> elements(const QString &key) const;
    SearchNextStep walk(const Visitor &visitor, int depth) const;
};
