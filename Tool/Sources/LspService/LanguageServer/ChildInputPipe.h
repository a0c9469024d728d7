#pragma once

#include "ChildPipeEnds.h"
#include "DataChannel.h"
#include "ThreadAffinity.h"

#include <QByteArray>
#include <QSocketNotifier>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

// The pipe to a child process's standard input, written without blocking, in order. The first
// prompt write of an event-loop pass goes into the pipe at once, so the child can start on it,
// together with whatever waits for it; what is written after it in the same pass, and what may
// wait for the next message, goes in with one write at the end of the pass (a batch of answers
// read at once brings a batch of new requests, and a system call per message was most of what
// the host spent on each). What the pipe has no room for follows as soon as it
// has room again. QProcess's own writing waits for the event loop's next pass and toggles a
// descriptor watch per write, each of which wakes the loop.
//
// Progress and failure are reported through the callbacks. A write to a pipe whose reader has
// gone fails with the system's error text; it never raises SIGPIPE. It belongs to the thread
// that made it: a call from another thread throws LinkUsageError.
class ChildInputPipe
{
public:
    // Throws std::system_error when no pipe can be made.
    ChildInputPipe(std::function<void(qint64 count)> written, std::function<void(const QString &description)> failed);
    ~ChildInputPipe();

    ChildInputPipe(const ChildInputPipe &) = delete;
    ChildInputPipe &operator=(const ChildInputPipe &) = delete;

    // The child's end, to be made its standard input; closed on exec in every other program.
    int childEnd() const { return ends_.childEnd(); }
    // Closes the child's end in this process, once the child has started (or could not).
    void closeChildEnd() { ends_.closeChildEnd(); }

    // Queues the bytes, the head before the body (either may be empty); the first prompt write of
    // a pass writes as many as the pipe takes now. Neither is copied: both go to the system from
    // the caller's buffers.
    void write(QByteArray head, QByteArray body, DataChannel::Delivery delivery = DataChannel::Delivery::prompt);
    // Closes this end: the child reads the end of its input; later writes fail.
    void close();

private:
    void writePending();
    // Lets go of the parts the system has taken.
    void dropWritten(qsizetype count);
    void endPass();

    ChildPipeEnds ends_{ChildPipeEnds::ChildSide::reads};
    std::unique_ptr<QSocketNotifier> roomAgain_;
    // What waits for the pipe, in order; the first is written from pendingOffset_ on.
    std::deque<QByteArray> pending_;
    qsizetype pendingOffset_ = 0;
    bool endOfPassAsked_ = false;
    bool wrotePromptly_ = false;
    // What the end-of-pass work holds, so that it finds out whether the pipe is still there.
    const std::shared_ptr<ChildInputPipe *> self_ = std::make_shared<ChildInputPipe *>(this);
    std::function<void(qint64)> written_;
    std::function<void(const QString &)> failed_;
    ThreadAffinity affinity_;
};
