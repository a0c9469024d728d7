#include "OxProcessChannel.h"

QCoro::Task<AgentProcessChannel> oxProcessChannel(LaunchParameters parameters, std::function<void()> terminationHandler)
{
    // A run's log lines name this operation rather than the signal handlers that write them.
    const LogSite site(std::source_location::current());
    std::shared_ptr<ProcessChannel> process = co_await ProcessChannel::start(std::move(parameters), std::move(terminationHandler), site);
    co_return AgentProcessChannel{process, process};
}
