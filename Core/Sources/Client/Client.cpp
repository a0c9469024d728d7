#include "Client.h"

#include <Utils/ProcessShared.h>

#include <QtGlobal>

#include <stdexcept>

namespace {

struct RunningInPreview : std::runtime_error
{
    RunningInPreview() : std::runtime_error("The operation couldn’t be completed. (Client.RunningInPreview error 1.)") {}
};

ProcessShared<XPCExtensionService> &sharedClient()
{
    static ProcessShared<XPCExtensionService> client([] { return XPCExtensionService::create(Logger::client()); });
    return client;
}

} // namespace

std::shared_ptr<XPCExtensionService> getService()
{
    // Read on every call, before the client is touched.
    if (qgetenv("XCODE_RUNNING_FOR_PREVIEWS") == "1")
        throw RunningInPreview();
    return sharedClient().get();
}

void setService(std::shared_ptr<XPCExtensionService> service)
{
    sharedClient().set(std::move(service));
}
