#pragma once

#include <coroutine>
#include <functional>

// Resumes a suspended coroutine from the application's event loop, after the work that is running
// now. Producers (a stream, a responder) never run their consumer inside their own call this way,
// as an actor hands work to the task that awaits it. Resumptions run in the order they were asked
// for, together in one pass of the event loop; one asked for while they run joins them, so a
// chain of hand-overs (pipe, framing, session, caller) costs one pass, not one pass each. Call it
// on the application's thread only.
void resumeFromEventLoop(std::coroutine_handle<> handle);

// Runs the resumptions asked for so far, and those they ask for, at once. For an event handler
// whose own work is done: what it handed on goes on now rather than after the rest of the pass.
void resumePendingNow();

// Runs the work once the resumptions of this pass, and those they ask for, have all run: before
// the event loop waits, or at the end of an event handler's resumePendingNow(). For work that
// gathers what a pass produces. Work asked for by such work, and resumptions it asks for, run in
// the same pass. False, and the work is dropped, when there is no application (the program is
// ending) and so no event loop to run it.
bool atEndOfPass(std::function<void()> work);

// Awaiting this lets the work that is running now finish first; the coroutine goes on right after.
struct AfterCurrentWork
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const { resumeFromEventLoop(handle); }
    void await_resume() const noexcept {}
};
