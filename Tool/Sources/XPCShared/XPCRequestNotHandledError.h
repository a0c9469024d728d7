#pragma once

#include <stdexcept>

// No request type of the serving side matched the request.
class XPCRequestNotHandledError : public std::runtime_error
{
public:
    XPCRequestNotHandledError() : std::runtime_error("The request was not handled by the XPC server.") {}
};
