#pragma once

#include <coroutine>

// Resumes a suspended coroutine from the application's event loop, after the work that is running
// now. Producers (a stream, a responder) never run their consumer inside their own call this way,
// as an actor hands work to the task that awaits it. Resumptions asked for in one pass run
// together, in order, in the next pass. Call it on the application's thread only.
void resumeFromEventLoop(std::coroutine_handle<> handle);

// Awaiting this ends the current turn: the coroutine goes on in a later pass of the event loop.
struct NextEventLoopTurn
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const { resumeFromEventLoop(handle); }
    void await_resume() const noexcept {}
};
