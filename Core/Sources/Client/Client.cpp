#include "Client.h"

#include <QtGlobal>

#include <stdexcept>

namespace {

struct RunningInPreview : std::runtime_error
{
    RunningInPreview() : std::runtime_error("The operation couldn’t be completed. (Client.RunningInPreview error 1.)") {}
};

} // namespace

std::shared_ptr<XPCExtensionService> getService()
{
    // Read on every call, before the client is touched.
    if (qgetenv("XCODE_RUNNING_FOR_PREVIEWS") == "1")
        throw RunningInPreview();
    static const std::shared_ptr<XPCExtensionService> shared = XPCExtensionService::create(Logger::client());
    return shared;
}
