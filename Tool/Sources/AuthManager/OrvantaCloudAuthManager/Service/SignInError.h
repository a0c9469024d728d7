#pragma once

#include <QString>

#include <stdexcept>

// Why an interactive sign-in could not be started although the service answered. The texts name
// what is missing, never a value of the reply. A page that could not be shown is the one case the
// user can act on: its text is the window's, which shows it as it is.
class SignInError : public std::runtime_error
{
public:
    enum class Case { noVerificationAddress, noDeviceCode, noSignInAddress, noState, browserNotOpened };

    explicit SignInError(Case errorCase);

    Case errorCase() const { return case_; }
    QString description() const { return QString::fromUtf8(what()); }

private:
    static const char *text(Case errorCase);

    Case case_;
};
