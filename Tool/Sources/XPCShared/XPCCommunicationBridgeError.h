#pragma once

#include "XPCClientError.h"

enum class XPCCommunicationBridgeErrorCase {
    xpcServiceError,             // the call failed; underlying() tells how
    failedToCreateXPCConnection, // the bus could not be reached
};

// A failure of a call to the communication bridge.
class XPCCommunicationBridgeError : public XPCClientError<XPCCommunicationBridgeErrorCase>
{
public:
    static XPCCommunicationBridgeError xpcServiceError(std::exception_ptr underlying);
    static XPCCommunicationBridgeError failedToCreateXPCConnection();

private:
    using XPCClientError::XPCClientError;
};
