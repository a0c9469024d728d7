/*
 * Runs the registry program for one extension identifier and reduces what it prints to yes or no.
 * isEnabled() checks its preconditions, starts the process, waits within one shared time budget
 * and hands the output to isEnabledOutput(). A failed start or a time-out gives the same false as
 * a disabled extension, so callers cannot tell them apart.
 */
#include "EditorExtensionProbe.h"

#include <Platform/ProgramTable.h>

#include <QCoro/QCoroProcess>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>

bool EditorExtensionProbe::isEnabledOutput(const QByteArray &output)
{
    // Stateless makes a multi-byte sequence cut off at the end an error instead of input kept for
    // a next call. hasError() tells this only after decode().
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(output);
    if (decoder.hasError())
        return false;
    const QString trimmed = text.trimmed();
    // "+ com.example.a" gives true, "- com.example.a" and a lone line break give false.
    return !trimmed.isEmpty() && !trimmed.startsWith(u'-') && !trimmed.startsWith(u'?');
}

bool EditorExtensionProbe::isReverseDnsIdentifier(const QString &identifier)
{
    // A label cannot start with a hyphen, so an accepted identifier cannot pass for an option of
    // the program.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)+$"));
    return pattern.match(identifier).hasMatch();
}

QCoro::Task<bool> EditorExtensionProbe::isEnabled(QString extensionIdentifier, std::chrono::milliseconds timeout)
{
    const QString registry = Platform::ProgramTable::path(Platform::ExternalProgram::pluginkit);
    if (registry.isEmpty() || !isReverseDnsIdentifier(extensionIdentifier))
        co_return false;

    QProcess process;
    process.setProgram(registry);
    process.setArguments({QStringLiteral("-m"), QStringLiteral("-p"), QStringLiteral("com.apple.dt.Xcode.extension.source-editor"),
                          QStringLiteral("-i"), extensionIdentifier});
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QDeadlineTimer deadline(timeout);
    auto awaitable = qCoro(process);
    if (!co_await awaitable.start(QIODevice::ReadOnly, timeout))
        co_return false;
    // Starting and finishing share the time-out: of 5000 ms, a start that took 1200 leaves 3800.
    const auto left = std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0));
    if (!co_await awaitable.waitForFinished(left)) {
        process.kill();
        // Lets the killed process end before QProcess is destroyed, whose destructor would
        // otherwise block on it.
        co_await awaitable.waitForFinished(std::chrono::milliseconds(1000));
        co_return false;
    }
    co_return isEnabledOutput(process.readAllStandardOutput());
}
