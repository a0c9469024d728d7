/*
 * Maps each kind of misuse to a fixed text, which the constructor hands to std::logic_error as
 * what(), and keeps the kind beside it for callers that branch on it.
 */
#include "LinkUsageError.h"

namespace {

const char *describe(LinkUsageError::Kind kind)
{
    switch (kind) {
    case LinkUsageError::Kind::wrongThread:
        return "wrongThread: an object of the agent link was used on another thread than the one that made it";
    case LinkUsageError::Kind::noEventLoop:
        return "noEventLoop: an object of the agent link was awaited on a thread without a Qt event loop to resume the waiter";
    case LinkUsageError::Kind::secondWaiter:
        return "secondWaiter: a second next() was awaited on a stream while another one waits";
    }
    // Each enumerator returns above, so only a value cast from outside the enumeration gets here.
    return "unknown misuse of the agent link";
}

} // namespace

LinkUsageError::LinkUsageError(Kind kind) : std::logic_error(describe(kind)), kind_(kind) {}
