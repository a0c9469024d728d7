#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

// Restarts the editor: asks it to quit, waits, and opens it again, each step a program of the
// program table run with an argument list. Where the system has no such programs, as on Linux,
// nothing is run and the restart fails.
class EditorRestart
{
public:
    EditorRestart() = delete;

    // The description of why the restart could not be launched; nothing once it was launched
    // (what the editor then does is not observed).
    static QCoro::Task<std::optional<QString>> run(std::chrono::milliseconds pause = std::chrono::seconds(2));
};
