/*
 * Builds the error text once, at construction, and hashes by code to match operator==.
 */
#include "AXError.h"

#include <QHashFunctions>

AXError::AXError(Code code)
    : code_(code), what_((domain() + QStringLiteral(" error %1").arg(static_cast<int>(code))).toStdString())
{
}

size_t qHash(const AXError &error, size_t seed) noexcept
{
    return qHash(static_cast<int>(error.code()), seed);
}
