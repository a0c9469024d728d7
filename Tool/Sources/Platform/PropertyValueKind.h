#pragma once

#include <QVariant>

namespace Platform {

// What a QVariant is in a property list, for the writers of both forms; none when it has no
// property-list form.
enum class PropertyValueKind { none, boolean, signedInteger, unsignedInteger, real, text, data, date, dictionary, array };

PropertyValueKind propertyValueKind(const QVariant &value);

} // namespace Platform
