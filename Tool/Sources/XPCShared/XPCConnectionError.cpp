/*
 * Keeps the error name beside the description, stored as UTF-8.
 */
#include "XPCConnectionError.h"

XPCConnectionError::XPCConnectionError(QString name, const QString &description)
    : std::runtime_error(description.toStdString()), name_(std::move(name))
{
}
