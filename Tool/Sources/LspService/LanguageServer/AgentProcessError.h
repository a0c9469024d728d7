#pragma once

#include <QString>

#include <stdexcept>

// Failures of the agent's child process: it could not be started, or a write to its standard
// input failed (it has exited). The description is the platform's text.
class AgentProcessError : public std::runtime_error
{
public:
    enum class Kind { launchFailed, writeFailed };

    AgentProcessError(Kind kind, const QString &description);

    Kind kind() const { return kind_; }
    QString description() const { return QString::fromUtf8(what()); }

private:
    Kind kind_;
};
