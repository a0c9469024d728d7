#pragma once

#include <QString>

#include <exception>
#include <string>

// The accessibility interface's result codes, thrown unchanged by the typed reads. Seen as a
// platform error, its domain is "ApplicationServices.AXError" and its code the number below.
class AXError : public std::exception
{
public:
    enum class Code : int {
        success = 0,
        failure = -25200,
        illegalArgument = -25201,
        invalidUIElement = -25202,
        invalidUIElementObserver = -25203,
        cannotComplete = -25204,
        attributeUnsupported = -25205,
        actionUnsupported = -25206,
        notificationUnsupported = -25207,
        notImplemented = -25208,
        notificationAlreadyRegistered = -25209,
        notificationNotRegistered = -25210,
        apiDisabled = -25211,
        noValue = -25212,
        parameterizedAttributeUnsupported = -25213,
        notEnoughPrecision = -25214,
    };

    explicit AXError(Code code);

    Code code() const { return code_; }
    static QString domain() { return QStringLiteral("ApplicationServices.AXError"); }
    // "ApplicationServices.AXError error -25212".
    QString description() const { return QString::fromStdString(what_); }
    const char *what() const noexcept override { return what_.c_str(); }

    friend bool operator==(const AXError &left, const AXError &right) { return left.code_ == right.code_; }

private:
    Code code_;
    std::string what_;
};

size_t qHash(const AXError &error, size_t seed = 0) noexcept;
