#pragma once

#include <QString>

#include <stdexcept>

// A refusal that a serving side answers with one of the bus's own error names (such as
// org.freedesktop.DBus.Error.NotSupported) instead of the product's error.
class XPCBusError : public std::runtime_error
{
public:
    XPCBusError(QString name, const QString &message) : std::runtime_error(message.toStdString()), name_(std::move(name)) {}

    const QString &name() const { return name_; }

private:
    QString name_;
};
