/*
 * Builds the client's failures, each a case paired with its message.
 */
#include "XPCExtensionServiceError.h"

#include <Utils/ErrorDescription.h>

XPCExtensionServiceError XPCExtensionServiceError::xpcServiceError(std::exception_ptr underlying)
{
    // The cause goes in twice: its text ends the message, and the exception itself is kept so that
    // underlying() can tell how the call failed.
    return {Case::xpcServiceError, QStringLiteral("Connection to extension service error: ") + errorDescription(underlying), underlying};
}

XPCExtensionServiceError XPCExtensionServiceError::failedToGetServiceEndpoint()
{
    return {Case::failedToGetServiceEndpoint, QStringLiteral("Waiting for service to connect to the communication bridge.")};
}

XPCExtensionServiceError XPCExtensionServiceError::failedToCreateXPCConnection()
{
    return {Case::failedToCreateXPCConnection, QStringLiteral("Failed to create XPC connection.")};
}
