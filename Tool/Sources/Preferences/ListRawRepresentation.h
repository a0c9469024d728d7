#pragma once

#include "RawRepresentable.h"

#include <Utils/JsonCodable.h>

#include <QList>

// A list is stored as its JSON text, a JSON array; a list that cannot be encoded as "[]".
template<JsonCodable E>
struct RawRepresentation<QList<E>>
{
    using RawValue = QString;

    static QString rawValue(const QList<E> &list)
    {
        return JsonCoding::encode(list).value_or(QStringLiteral("[]"));
    }
    static std::optional<QList<E>> fromRawValue(const QString &raw)
    {
        return JsonCoding::decode<QList<E>>(raw);
    }
};
