#pragma once

#include "DataChannel.h"
#include "LaunchParameters.h"
#include "ProcessChannel.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

// The agent as a started child process: the raw byte channel over its standard input and
// output (the server connection puts the message framing on it), and the process itself, which
// the caller keeps to ask whether it still runs and to stop it. Both refer to one object.
struct AgentProcessChannel
{
    std::shared_ptr<DataChannel> channel;
    std::shared_ptr<ProcessChannel> process;
};

// Starts the agent with the launch parameters. Its standard error is logged as one error line
// per run; when it exits, "LSP terminate in terminationHandler" is logged, the channel's
// incoming stream ends and the termination handler runs (on the event loop's thread). Throws
// AgentProcessError (launchFailed) when it cannot be started, leaving nothing running.
QCoro::Task<AgentProcessChannel> oxProcessChannel(LaunchParameters parameters, std::function<void()> terminationHandler);
