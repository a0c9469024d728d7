/*
 * Runs the user's shell once to print its environment and parses the output, falling back to the
 * current environment when that yields nothing. The public read hands a copy of the object to a
 * static coroutine, which picks the shell and its starting environment and awaits the run. Within
 * the run, process signals and a timer compete to settle one result, while a second result marks
 * the end of the process.
 */
#include "LoginEnvironment.h"

#include "EnvironmentListing.h"
#include "LanguageServer/OneShot.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

LoginEnvironment::LoginEnvironment(std::chrono::milliseconds timeout, QProcessEnvironment current, UserAccount account)
    : timeout_(timeout), current_(std::move(current)), account_(std::move(account))
{
}

QCoro::Task<QProcessEnvironment> LoginEnvironment::read() const
{
    // The coroutine takes the reader by value, so its frame owns a copy and this object may go
    // while the shell still runs.
    return readFrom(*this);
}

QString LoginEnvironment::shell() const
{
    if (const QString shell = current_.value(QStringLiteral("SHELL")); !shell.isEmpty())
        return shell;
    if (!account_.loginShell.isEmpty())
        return account_.loginShell;
    return QStringLiteral("/bin/bash");
}

QProcessEnvironment LoginEnvironment::shellEnvironment() const
{
    QProcessEnvironment environment = current_;
    const std::pair<QString, QString> defaults[] = {
        {QStringLiteral("TERM"), QStringLiteral("xterm-256color")},
        {QStringLiteral("HOME"), account_.home()},
        {QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin")},
    };
    for (const auto &[name, value] : defaults) {
        // A variable that is set but empty counts as present and is kept, whereas shell() treats
        // an empty SHELL as missing.
        if (!environment.contains(name))
            environment.insert(name, value);
    }
    return environment;
}

QCoro::Task<QProcessEnvironment> LoginEnvironment::readFrom(LoginEnvironment reader)
{
    const std::optional<QByteArray> output = co_await runShell(reader.shell(), reader.shellEnvironment(), reader.timeout_);
    if (!output)
        co_return reader.current_;
    QProcessEnvironment environment = parseEnvironmentListing(*output);
    co_return environment.isEmpty() ? reader.current_ : environment;
}

QCoro::Task<std::optional<QByteArray>> LoginEnvironment::runShell(QString shell, QProcessEnvironment environment, std::chrono::milliseconds timeout)
{
    // Qt 6.4 leaks a descriptor on every start that fails, so a shell that cannot run is not tried.
    const QString program = QStandardPaths::findExecutable(shell);
    if (program.isEmpty())
        co_return std::nullopt;

    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("-ilc"), QStringLiteral("/usr/bin/env")});
    process.setProcessEnvironment(environment);
    // A start-up file that reads input meets end of file here instead of waiting until the
    // deadline.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());

    // True when the shell succeeded; false when it could not start, failed, crashed or ran out
    // of time. Only the first outcome counts.
    OneShot<bool> ended;
    // Kept apart from the outcome: after a time-out the outcome is already false while the process
    // still runs, and this one tells when it has gone.
    OneShot<bool> exited;
    QObject::connect(&process, &QProcess::finished, [ended, exited](int exitCode, QProcess::ExitStatus status) mutable {
        ended.resume(status == QProcess::NormalExit && exitCode == 0);
        exited.resume(true);
    });
    QObject::connect(&process, &QProcess::errorOccurred, [ended, exited](QProcess::ProcessError error) mutable {
        // A crash also emits finished(), but a failed start does not, so both results must be
        // settled here or the waits below would not end.
        if (error == QProcess::FailedToStart) {
            ended.resume(false);
            exited.resume(true);
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [ended]() mutable { ended.resume(false); });
    deadline.start(timeout);
    process.start(QIODevice::ReadOnly);

    const bool succeeded = co_await ended;
    if (!succeeded) {
        process.kill();
        co_await exited; // reaped before the process object goes
        co_return std::nullopt;
    }
    co_return process.readAllStandardOutput();
}
