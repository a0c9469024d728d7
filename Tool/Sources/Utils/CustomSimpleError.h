#pragma once

#include <QString>

#include <stdexcept>

// The plain error that carries one message, which is also its description (what()).
class CustomSimpleError : public std::runtime_error
{
public:
    explicit CustomSimpleError(const QString &description)
        : std::runtime_error(description.toStdString()), description_(description)
    {
    }

    const QString &description() const { return description_; }

private:
    QString description_;
};
