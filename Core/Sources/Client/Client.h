#pragma once

#include <XPCShared/XPCExtensionService.h>

#include <memory>

// The host application's one client of the extension service, made on the first call and kept
// until the process ends or resetService() drops it. Refuses while the application runs for
// previews ("XCODE_RUNNING_FOR_PREVIEWS" is "1"), and then never makes the client. Callable from
// any thread.
std::shared_ptr<XPCExtensionService> getService();
// Drops the process's client; the next call makes a new one, which names the communication
// bridge after the bundle identifier then in force. Callers that hold the old client keep it
// until they are done. Tests run each under a bundle identifier of their own.
void resetService();
