#pragma once

#include "AsyncStream.h"
#include "ChildInputPipe.h"
#include "ChildOutputPipe.h"
#include "DataChannel.h"
#include "LaunchParameters.h"
#include "OneShot.h"
#include "ThreadAffinity.h"

#include <Logger/Logger.h>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QProcess>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

// A running child process as a data channel of raw bytes: writes go to its standard input, the
// incoming stream carries its standard output in the chunks in which it arrived. Its standard
// error is collected and logged as one error line when it exits, also when empty.
//
// Writing after the process exited fails the write; it never raises SIGPIPE in this process.
// When the last holder lets go of a process that still runs, the process is killed.
//
// It belongs to the thread that started it: a call from another thread throws LinkUsageError.
class ProcessChannel : public QObject, public DataChannel, public std::enable_shared_from_this<ProcessChannel>
{
public:
    // Starts the program. When it has exited: the line "LSP terminate in terminationHandler"
    // is logged at `site`, the incoming stream ends and the handler is called. Throws
    // AgentProcessError (launchFailed) when the program cannot be started; nothing is left
    // running then and nothing is logged.
    static QCoro::Task<std::shared_ptr<ProcessChannel>> start(LaunchParameters parameters, std::function<void()> terminationHandler, LogSite site);
    ~ProcessChannel() override;

    // Completes when the bytes are in the pipe; throws AgentProcessError (writeFailed) when the
    // process has exited or its standard input has closed.
    QCoro::Task<void> write(QByteArray bytes) override;
    AsyncStream<QByteArray> &incoming() override
    {
        affinity_.check();
        return output_;
    }

    bool isRunning() const;
    qint64 processId() const;
    // Asks the process to end (SIGTERM).
    void terminate();
    // Ends the process at once (SIGKILL).
    void kill();

    // The one log text of a run's standard error: every line followed by a line feed.
    static QString standardErrorText(const QByteArray &bytes);

private:
    ProcessChannel(std::function<void()> terminationHandler, LogSite site);

    static QCoro::Task<void> writeAll(std::shared_ptr<ProcessChannel> self, QByteArray bytes);
    void recordWritten(qint64 count);
    void failWrites(const QString &description);
    void handleFinished();

    struct PendingWrite
    {
        qint64 end;
        OneShot<bool> done;
    };

    QProcess process_;
    ChildInputPipe input_;
    AsyncStream<QByteArray> output_;
    ChildOutputPipe outputPipe_;
    QByteArray standardError_;
    std::deque<PendingWrite> pendingWrites_;
    qint64 queuedBytes_ = 0;
    qint64 writtenBytes_ = 0;
    std::optional<QString> writeFailure_;
    std::function<void()> terminationHandler_;
    LogSite site_;
    ThreadAffinity affinity_;
};
