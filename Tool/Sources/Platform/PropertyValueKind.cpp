/*
 * Sorts a QVariant by its exact stored type, without trying conversions, so a string of digits
 * stays text.
 */
#include "PropertyValueKind.h"

namespace Platform {

PropertyValueKind propertyValueKind(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return PropertyValueKind::boolean;
    case QMetaType::Int:
    // Narrower unsigned types fit into a qlonglong, so they count as signed.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return PropertyValueKind::signedInteger;
    // An unsigned long can be 64 bits wide and exceed the signed range.
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return PropertyValueKind::unsignedInteger;
    case QMetaType::Double:
    case QMetaType::Float:
        return PropertyValueKind::real;
    case QMetaType::QString:
        return PropertyValueKind::text;
    case QMetaType::QByteArray:
        return PropertyValueKind::data;
    case QMetaType::QDateTime:
        return PropertyValueKind::date;
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return PropertyValueKind::dictionary;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return PropertyValueKind::array;
    // An invalid QVariant ends here, as does a type such as QUrl.
    default:
        return PropertyValueKind::none;
    }
}

} // namespace Platform
