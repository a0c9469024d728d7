#pragma once

#include <coroutine>
#include <functional>

// Resumes a suspended coroutine from the event loop of the calling thread, after the work that is
// running now. Producers (a stream, a responder) never run their consumer inside their own call
// this way, as an actor hands work to the task that awaits it. Resumptions run in the order they
// were asked for, together in one pass of the event loop; one asked for while they run joins
// them, so a chain of hand-overs (pipe, framing, session, caller) costs one pass, not one pass
// each. A thread has one queue of them: an event loop that a resumption runs inside itself (a
// modal dialog, QCoro::waitFor) goes on with the same queue, so the resumptions asked for before
// it do not wait for it to return. Without an event loop on the thread (the program is ending)
// the resumption is dropped.
void resumeFromEventLoop(std::coroutine_handle<> handle);

// Runs the resumptions asked for so far, and those they ask for, at once. For an event handler
// whose own work is done: what it handed on goes on now rather than after the rest of the pass.
void resumePendingNow();

// Runs the work once the resumptions of this pass, and those they ask for, have all run: before
// the event loop waits, or at the end of an event handler's resumePendingNow(). For work that
// gathers what a pass produces. Work asked for by such work, and resumptions it asks for, run in
// the same pass. False, and the work is dropped, when the thread has no event loop to run it
// (the program is ending, or a thread not started by Qt).
bool atEndOfPass(std::function<void()> work);

// Throws LinkUsageError (noEventLoop) when the calling thread has no Qt event loop: a coroutine
// suspended there would never be resumed. Awaiters call it before they suspend.
void requireEventLoop();

// Awaiting this lets the work that is running now finish first; the coroutine goes on right after.
struct AfterCurrentWork
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        requireEventLoop();
        resumeFromEventLoop(handle);
    }
    void await_resume() const noexcept {}
};
