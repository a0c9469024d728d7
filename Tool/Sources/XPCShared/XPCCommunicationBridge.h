#pragma once

#include "XPCConnectionOptions.h"
#include "XPCListenerEndpoint.h"
#include "XPCService.h"

#include <Logger/Logger.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// The client of the communication bridge, the background process that starts the extension
// service and hands out its endpoint. It is reached by the bundle identifier base followed by
// ".CommunicationBridge", a name the bus starts the bridge for. Every operation throws
// XPCCommunicationBridgeError.
class XPCCommunicationBridge
{
public:
    // Connects nothing yet. The logger must outlive the client.
    explicit XPCCommunicationBridge(const Logger &logger, XPCConnectionOptions options = {});

    void setDelegate(std::weak_ptr<XPCServiceDelegate> delegate);

    // A place for the extension service's endpoint, absent at first. The client itself never
    // reads or sets it: launchExtensionServiceIfNeeded() does not keep what it returns.
    const std::optional<XPCListenerEndpoint> &serviceEndpoint() const { return serviceEndpoint_; }
    void setServiceEndpoint(std::optional<XPCListenerEndpoint> endpoint) { serviceEndpoint_ = std::move(endpoint); }

    // The extension service's endpoint, or none while it has none.
    QCoro::Task<std::optional<XPCListenerEndpoint>> launchExtensionServiceIfNeeded();
    QCoro::Task<void> quit();
    QCoro::Task<void> updateServiceEndpoint(XPCListenerEndpoint endpoint);

private:
    template<typename T>
    QCoro::Task<T> call(XPCMessage message, std::function<T(const QDBusMessage &)> convert);

    std::shared_ptr<XPCService> service_;
    std::optional<XPCListenerEndpoint> serviceEndpoint_;
};
