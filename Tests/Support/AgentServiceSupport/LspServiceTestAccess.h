#pragma once

#include <LspService/LspService.h>

#include <memory>

// What tests see inside an agent controller that its users cannot: the agent's process and the
// connection to it, both replaced whenever the agent is re-created.
struct LspServiceTestAccess
{
    static std::shared_ptr<ProcessChannel> process(const LspService &service) { return service.process_; }
    static std::shared_ptr<OxServerConnection> server(const LspService &service) { return service.server_; }
};
