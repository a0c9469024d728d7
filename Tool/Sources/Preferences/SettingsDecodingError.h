#pragma once

#include <QString>

#include <exception>
#include <string>

// Why a stored setting value could not be decoded from its JSON form.
class SettingsDecodingError : public std::exception
{
public:
    enum class Kind {
        typeMismatch,   // a value of another JSON type than expected
        keyNotFound,    // a required member is missing
        dataCorrupted,  // the value is there and typed right but its content is unusable
    };

    SettingsDecodingError(Kind kind, QString description);

    static SettingsDecodingError keyNotFound(const QString &key);
    static SettingsDecodingError typeMismatch(const QString &key, const QString &expected);

    Kind kind() const { return kind_; }
    QString description() const { return description_; }
    const char *what() const noexcept override { return what_.c_str(); }

private:
    Kind kind_;
    QString description_;
    std::string what_;
};
