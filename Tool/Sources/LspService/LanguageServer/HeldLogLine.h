#pragma once

#include <functional>

// Makes a log line later on this thread: at the end of the event-loop pass, or before the
// thread's next line, whichever comes first (Logger::logLater), so that lines keep the order of
// the calls; at once on a thread without an event loop. For a line on the way from an answer to
// the next message: the message then reaches the agent without waiting for the line.
void logWhenPassEnds(std::function<void()> makeLine);
