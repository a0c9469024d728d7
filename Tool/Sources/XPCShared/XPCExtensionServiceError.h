#pragma once

#include "XPCClientError.h"

enum class XPCExtensionServiceErrorCase {
    xpcServiceError,             // the call to the service failed; underlying() tells how
    failedToGetServiceEndpoint,  // the bridge has no endpoint of the service yet
    failedToCreateXPCConnection, // the bus could not be reached
};

// A failure of an operation of the extension-service client.
class XPCExtensionServiceError : public XPCClientError<XPCExtensionServiceErrorCase>
{
public:
    static XPCExtensionServiceError xpcServiceError(std::exception_ptr underlying);
    static XPCExtensionServiceError failedToGetServiceEndpoint();
    static XPCExtensionServiceError failedToCreateXPCConnection();

private:
    using XPCClientError::XPCClientError;
};
