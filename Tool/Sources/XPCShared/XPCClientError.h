#pragma once

#include <QString>

#include <exception>
#include <stdexcept>
#include <utility>

// The error of an XPC client: one of the client's cases with its text and, for a failed call,
// the error the call failed with.
template<typename CaseType>
class XPCClientError : public std::runtime_error
{
public:
    using Case = CaseType;

    Case errorCase() const { return case_; }
    // The error the call failed with; none for the other cases.
    std::exception_ptr underlying() const { return underlying_; }
    QString description() const { return QString::fromUtf8(what()); }

protected:
    XPCClientError(Case errorCase, const QString &description, std::exception_ptr underlying = nullptr)
        : std::runtime_error(description.toStdString()), case_(errorCase), underlying_(std::move(underlying))
    {
    }

private:
    Case case_;
    std::exception_ptr underlying_;
};
