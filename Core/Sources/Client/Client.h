#pragma once

#include <XPCShared/XPCExtensionService.h>

#include <memory>

// The host application's one client of the extension service, made on the first call and kept
// until the process ends. Refuses while the application runs for previews
// ("XCODE_RUNNING_FOR_PREVIEWS" is "1"), and then never makes the client. Callable from any
// thread.
std::shared_ptr<XPCExtensionService> getService();
