#include "Client.h"

#include <QtGlobal>

#include <atomic>
#include <stdexcept>

namespace {

struct RunningInPreview : std::runtime_error
{
    RunningInPreview() : std::runtime_error("The operation couldn’t be completed. (Client.RunningInPreview error 1.)") {}
};

std::atomic<std::shared_ptr<XPCExtensionService>> &sharedClient()
{
    static std::atomic<std::shared_ptr<XPCExtensionService>> client;
    return client;
}

} // namespace

std::shared_ptr<XPCExtensionService> getService()
{
    // Read on every call, before the client is touched.
    if (qgetenv("XCODE_RUNNING_FOR_PREVIEWS") == "1")
        throw RunningInPreview();
    std::shared_ptr<XPCExtensionService> client = sharedClient().load();
    if (!client) {
        // A new client connects nothing: of first calls at the same time, each but the one whose
        // client is stored drops its own unused and takes the stored one.
        std::shared_ptr<XPCExtensionService> made = XPCExtensionService::create(Logger::client());
        if (sharedClient().compare_exchange_strong(client, made))
            client = std::move(made);
    }
    return client;
}

void resetService()
{
    sharedClient().store(nullptr);
}
