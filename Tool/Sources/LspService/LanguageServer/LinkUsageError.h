#pragma once

#include <QString>

#include <stdexcept>

// A call the agent link refuses because the calling code breaks one of its rules; the call
// changes nothing. The link's objects belong to the thread that made them, a coroutine waits on
// them only where an event loop can resume it, and a stream has one waiting consumer at a time.
class LinkUsageError : public std::logic_error
{
public:
    enum class Kind {
        wrongThread,  // called on another thread than the one that made the object
        noEventLoop,  // awaited on a thread without a Qt event loop, which could never resume the waiter
        secondWaiter, // a second next() awaited on a stream while one waits
    };

    explicit LinkUsageError(Kind kind);

    Kind kind() const { return kind_; }
    QString description() const { return QString::fromUtf8(what()); }

private:
    Kind kind_;
};
