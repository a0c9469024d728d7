#pragma once

#include "AsyncStream.h"
#include "ChildInputPipe.h"
#include "ChildOutputPipe.h"
#include "DataChannel.h"
#include "LaunchParameters.h"
#include "Latch.h"
#include "OneShot.h"
#include "ProcessExit.h"
#include "StandardErrorTail.h"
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
// error is logged as one error line when it exits, also when empty (StandardErrorTail: the last
// 64 KiB, credentials masked).
//
// Writing after the process exited fails the write; it never raises SIGPIPE in this process.
// When the last holder lets go of a process that still runs, the process is killed at once, with
// or without an event loop, and every write still under way fails; a write holds nothing of the
// channel, so a child that stops reading cannot keep itself alive.
//
// It belongs to the thread that started it: a call from another thread throws LinkUsageError.
class ProcessChannel : public QObject, public DataChannel, public std::enable_shared_from_this<ProcessChannel>
{
public:
    // Starts the program. When it has exited: the line "LSP terminate in terminationHandler"
    // is logged at `site`, the incoming stream ends and the handler is called (what it throws is
    // logged as an error at `site`). Throws
    // AgentProcessError (launchFailed) when the program cannot be started; nothing is left
    // running then and nothing is logged.
    static QCoro::Task<std::shared_ptr<ProcessChannel>> start(LaunchParameters parameters, std::function<void()> terminationHandler, LogSite site);
    ~ProcessChannel() override;

    // Completes when the bytes are in the pipe; throws AgentProcessError (writeFailed) when the
    // process has exited or its standard input has closed.
    QCoro::Task<void> write(QByteArray bytes, Delivery delivery = Delivery::prompt) override;
    QCoro::Task<void> writeParts(QByteArray head, QByteArray body, Delivery delivery = Delivery::prompt) override;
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

    // Completes once the process has exited, at once when it already has. A process killed
    // because its last holder let go ends as crashed.
    QCoro::Task<ProcessExit> exited() const { return exit_.wait(); }

private:
    ProcessChannel(std::function<void()> terminationHandler, LogSite site);

    // The deleter of every shared_ptr to a channel.
    static void release(ProcessChannel *channel);
    // Kills a process that still runs, without reporting it as terminated, and ends every wait.
    void stop();
    void recordWritten(qint64 count);
    void failWrites(const QString &description);
    void handleFinished();
    void runTerminationHandler();
    ProcessExit exitOfProcess() const;

    struct PendingWrite
    {
        qint64 end;
        OneShot<bool> done;
    };

    QProcess process_;
    ChildInputPipe input_;
    AsyncStream<QByteArray> output_;
    ChildOutputPipe outputPipe_;
    StandardErrorTail standardError_;
    std::deque<PendingWrite> pendingWrites_;
    qint64 queuedBytes_ = 0;
    qint64 writtenBytes_ = 0;
    std::optional<QString> writeFailure_;
    std::function<void()> terminationHandler_;
    LogSite site_;
    Latch<ProcessExit> exit_;
    ThreadAffinity affinity_;
};
