#pragma once

#include <atomic>

// How a call handed to the keychain's thread ended for its caller: answered, when the thread
// finished the work before the caller's wait ended, or given up, when the wait ended first. The
// thread and the caller each claim their end, and the first claim decides, so a call is never
// both: a caller told that a call failed can rely on the thread to know it too.
class KeychainCallOutcome
{
public:
    // The thread, when the work is done: true when the caller takes the answer.
    bool answer();
    // The caller, when its wait ended: true when no answer came before.
    bool giveUp();
    bool isGivenUp() const;

private:
    enum class End { open, answered, givenUp };

    bool claim(End end);

    std::atomic<End> end_{End::open};
};
