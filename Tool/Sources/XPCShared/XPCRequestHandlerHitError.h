#pragma once

#include <stdexcept>

// Not a failure: a request handler matched the request, and no further one needs to look at it.
class XPCRequestHandlerHitError : public std::runtime_error
{
public:
    XPCRequestHandlerHitError()
        : std::runtime_error("This is not an actual error, it just indicates a request handler was hit, and no more check is needed.")
    {
    }
};
