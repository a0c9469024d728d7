#pragma once

#include "ChildPipeEnds.h"
#include "ThreadAffinity.h"

#include <QByteArray>
#include <QSocketNotifier>

#include <functional>
#include <memory>

// The pipe from a child process's standard output, read as soon as the event loop sees bytes in
// it: one read per wake-up, straight into the chunk handed on. QProcess's reading asks the pipe
// for its size first and copies through a buffer of its own, a system call and a copy more for
// every message of the agent. It belongs to the thread that made it: a call from another thread
// throws LinkUsageError.
class ChildOutputPipe
{
public:
    // `received` gets each chunk in the order read; `ended` is called once, when the child's
    // end is closed (by every process holding it) or reading fails. Throws std::system_error
    // when no pipe can be made.
    ChildOutputPipe(std::function<void(QByteArray chunk)> received, std::function<void()> ended);

    ChildOutputPipe(const ChildOutputPipe &) = delete;
    ChildOutputPipe &operator=(const ChildOutputPipe &) = delete;

    // The child's end, to be made its standard output; closed on exec in every other program.
    int childEnd() const { return ends_.childEnd(); }
    // Closes the child's end in this process, once the child has started (or could not).
    void closeChildEnd() { ends_.closeChildEnd(); }

    // Reads what the pipe holds now without waiting for more, then stops reading and closes this
    // end: for when the child has exited and a process it left behind may still hold its end.
    void readRemainingAndClose();

private:
    // The number of bytes read; 0 when the pipe holds none now, -1 once it has ended or failed.
    qsizetype readOnce();
    void close();

    ChildPipeEnds ends_{ChildPipeEnds::ChildSide::writes};
    std::unique_ptr<QSocketNotifier> readable_;
    std::function<void(QByteArray)> received_;
    std::function<void()> ended_;
    ThreadAffinity affinity_;
};
