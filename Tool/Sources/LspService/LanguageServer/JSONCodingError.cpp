#include "JSONCodingError.h"

#include <Utils/JsonUtils.h>

JSONCodingError::JSONCodingError(Kind kind, const QString &description)
    : kind_(kind),
      text_(((kind == Kind::decoding ? QStringLiteral("decoding failed: ") : QStringLiteral("encoding failed: ")) + description)
                .toStdString())
{
}

JSONCodingError JSONCodingError::from(Kind kind, const std::exception &error)
{
    return JSONCodingError(kind, JsonUtils::describe(error));
}
