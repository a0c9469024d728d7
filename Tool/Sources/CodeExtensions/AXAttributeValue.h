#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <variant>

class AXUIElement;
using AXUIElementRef = std::shared_ptr<AXUIElement>;

// The platform's range value: a start offset and a length.
struct AXTextRange
{
    qint64 location = 0;
    qint64 length = 0;
    friend bool operator==(const AXTextRange &, const AXTextRange &) = default;
};

// What an accessibility attribute holds: a text, a truth value, a number, one of the packed
// values (point, size, range), an element or a list of elements.
using AXAttributeValue = std::variant<QString, bool, qint64, double, QPointF, QSizeF, AXTextRange, AXUIElementRef, QList<AXUIElementRef>>;
