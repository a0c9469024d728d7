#pragma once

// How a child process ended: its exit code, or the number of the signal that ended it when it
// crashed (was killed included).
struct ProcessExit
{
    int exitCode = 0;
    bool crashed = false;

    friend bool operator==(const ProcessExit &, const ProcessExit &) = default;
};
