/*
 * Keeps the description as UTF-8 in the base exception, from which description() decodes it.
 */
#include "LspServiceError.h"

LspServiceError::LspServiceError(Kind kind, const QString &description) : std::runtime_error(description.toStdString()), kind_(kind)
{
}
