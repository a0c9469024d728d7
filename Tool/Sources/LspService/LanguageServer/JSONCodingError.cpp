/*
 * Builds the error's text: the direction that failed, such as "decoding failed: ", then the
 * description, handed to the base class as UTF-8.
 */
#include "JSONCodingError.h"

#include <Utils/JsonUtils.h>

JSONCodingError::JSONCodingError(Kind kind, const QString &description)
    : AgentLinkError(((kind == Kind::decoding ? QStringLiteral("decoding failed: ") : QStringLiteral("encoding failed: ")) + description)
                         .toStdString()),
      kind_(kind)
{
}

JSONCodingError JSONCodingError::from(Kind kind, const std::exception &error, QByteArrayView text)
{
    return JSONCodingError(kind, JsonUtils::describe(error, text));
}
