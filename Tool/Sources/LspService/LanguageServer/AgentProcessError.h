#pragma once

#include "AgentLinkError.h"

#include <QString>

// Failures of the agent's child process: it could not be started, or a write to its standard
// input failed (it has exited, or its channel was released). The description is the platform's
// text.
class AgentProcessError : public AgentLinkError
{
public:
    enum class Kind { launchFailed, writeFailed };

    AgentProcessError(Kind kind, const QString &description);

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};
