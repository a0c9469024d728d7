#pragma once

#include <XPCShared/XPCExtensionService.h>

#include <memory>

// The host application's one client of the extension service, made on the first call and kept
// until the process ends or is replaced. Refuses while the application runs for previews
// ("XCODE_RUNNING_FOR_PREVIEWS" is "1"), and then never makes the client. Callable from any
// thread.
std::shared_ptr<XPCExtensionService> getService();
// Replaces the process's client (tests point it at services of their own); with none, the next
// call makes one.
void setService(std::shared_ptr<XPCExtensionService> service);
