#pragma once

#include "UserAccount.h"

#include <QCoro/QCoroTask>
#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <optional>

// The environment the agent starts with: the user's login environment, as a login shell sets it
// up ($SHELL -ilc /usr/bin/env), so that the agent finds the user's tools and settings even when
// the product was started from a desktop session that never read the shell's start-up files.
class LoginEnvironment
{
public:
    static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::seconds(10);

    explicit LoginEnvironment(std::chrono::milliseconds timeout = defaultTimeout,
                              QProcessEnvironment current = QProcessEnvironment::systemEnvironment(),
                              UserAccount account = UserAccount::current());

    // The shell's environment. The current environment unchanged when the shell cannot be
    // started, does not succeed within the time-out, or prints no variable. What the
    // shell writes to standard error is ignored: an interactive shell without a terminal
    // complains there.
    QCoro::Task<QProcessEnvironment> read() const;

    // The current environment's SHELL, else the account's login shell, else /bin/bash.
    QString shell() const;
    // The current environment plus, where missing, TERM, HOME (the account's home) and PATH.
    QProcessEnvironment shellEnvironment() const;

private:
    static QCoro::Task<QProcessEnvironment> readFrom(LoginEnvironment reader);
    // The shell's standard output when it succeeded; none otherwise.
    static QCoro::Task<std::optional<QByteArray>> runShell(QString shell, QProcessEnvironment environment, std::chrono::milliseconds timeout);

    std::chrono::milliseconds timeout_;
    QProcessEnvironment current_;
    UserAccount account_;
};
