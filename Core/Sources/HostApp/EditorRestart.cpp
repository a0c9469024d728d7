/*
 * Looks up both programs before running either, so the editor is not asked to quit on a system
 * that cannot open it again, then quits, pauses and reopens it in one coroutine.
 */
#include "EditorRestart.h"

#include <Platform/ProgramTable.h>

#include <QCoro/QCoroProcess>
#include <QCoro/QCoroTimer>
#include <QProcess>
#include <QTimer>

QCoro::Task<std::optional<QString>> EditorRestart::run(std::chrono::milliseconds pause)
{
    using Platform::ExternalProgram;
    const QString quitter = Platform::ProgramTable::path(ExternalProgram::osascript);
    const QString opener = Platform::ProgramTable::path(ExternalProgram::open);
    if (quitter.isEmpty() || opener.isEmpty())
        co_return QStringLiteral("本系统没有退出并重新打开「Xcode」的程序");

    QProcess quit;
    quit.setProgram(quitter);
    quit.setArguments({QStringLiteral("-e"), QStringLiteral("quit app \"Xcode\"")});
    auto awaitable = qCoro(quit);
    if (!co_await awaitable.start())
        co_return quit.errorString();
    // The restart goes on without the window waiting for it.
    co_await awaitable.waitForFinished(std::chrono::minutes(1));
    // A quit that ran but failed returns no error, because only the launch is reported; the editor
    // is then not opened either.
    if (quit.exitStatus() != QProcess::NormalExit || quit.exitCode() != 0)
        co_return std::nullopt;
    QTimer timer;
    timer.setSingleShot(true);
    // Awaiting the timer suspends this coroutine and leaves the event loop running.
    timer.start(pause);
    co_await timer;
    QProcess::startDetached(opener, {QStringLiteral("/Applications/Xcode.app")});
    co_return std::nullopt;
}
