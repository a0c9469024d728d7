/*
 * Builds the two bridge errors. The text of a failed call ends with the description of the
 * underlying error, which is also kept for underlying().
 */
#include "XPCCommunicationBridgeError.h"

#include <Utils/ErrorDescription.h>

XPCCommunicationBridgeError XPCCommunicationBridgeError::xpcServiceError(std::exception_ptr underlying)
{
    return {Case::xpcServiceError, QStringLiteral("Connection to communication bridge error: ") + errorDescription(underlying), underlying};
}

XPCCommunicationBridgeError XPCCommunicationBridgeError::failedToCreateXPCConnection()
{
    return {Case::failedToCreateXPCConnection, QStringLiteral("Failed to create XPC connection.")};
}
