/*
 * Turns the bridge's operations into named bus calls and their replies into typed values. They all
 * go through call(), which takes a connection from the shared `XPCService`, awaits a single reply
 * and reports failures as `XPCCommunicationBridgeError`. Operations without a result pass
 * `ignoringReply`, so awaiting them tells only whether the call succeeded.
 */
#include "XPCCommunicationBridge.h"

#include "AwaitSingleReply.h"
#include "XPCCommunicationBridgeError.h"
#include "XPCReplyArguments.h"

#include <Logger/ProductConfiguration.h>

XPCCommunicationBridge::XPCCommunicationBridge(const Logger &logger, XPCConnectionOptions options)
    : service_(XPCService::create(XPCService::MachService{bundleIdentifier(QStringLiteral(".CommunicationBridge"))},
                                  XPCProtocol::communicationBridge(), logger, {}, std::move(options)))
{
}

void XPCCommunicationBridge::setDelegate(std::weak_ptr<XPCServiceDelegate> delegate)
{
    service_->setDelegate(std::move(delegate));
}

template<typename T>
QCoro::Task<T> XPCCommunicationBridge::call(XPCMessage message, std::function<T(const QDBusMessage &)> convert)
{
    // The service is held for the whole call, so the client may go meanwhile.
    const std::shared_ptr<XPCService> service = service_;
    const std::shared_ptr<XPCConnection> connection = service->connection();
    if (!connection)
        throw XPCCommunicationBridgeError::failedToCreateXPCConnection();
    // The exception is kept and thrown again wrapped, so callers handle one error type and can
    // still reach the original, such as an XPCConnectionError, through underlying().
    std::exception_ptr failure;
    try {
        co_return co_await awaitSingleReply<T>(connection, std::move(message), std::move(convert));
    } catch (...) {
        failure = std::current_exception();
    }
    throw XPCCommunicationBridgeError::xpcServiceError(failure);
}

QCoro::Task<std::optional<XPCListenerEndpoint>> XPCCommunicationBridge::launchExtensionServiceIfNeeded()
{
    co_return co_await call<std::optional<XPCListenerEndpoint>>(
        {QStringLiteral("launchExtensionServiceIfNeededWithReply"), {}}, [](const QDBusMessage &reply) -> std::optional<XPCListenerEndpoint> {
            // An absent text is a successful reply without an endpoint. It becomes nullopt, which
            // callers must tell apart from a failed call, since that one throws.
            if (const std::optional<QString> endpoint = XPCReplyArguments::optionalText(reply, 0))
                return XPCListenerEndpoint{*endpoint};
            return std::nullopt;
        });
}

QCoro::Task<void> XPCCommunicationBridge::quit()
{
    XPCMessage message{QStringLiteral("quitWithReply"), {}};
    co_await call<XPCNoValue>(std::move(message), ignoringReply);
}

QCoro::Task<void> XPCCommunicationBridge::updateServiceEndpoint(XPCListenerEndpoint endpoint)
{
    XPCMessage message{QStringLiteral("updateServiceEndpointWithEndpoint"), {endpoint.uniqueName}};
    co_await call<XPCNoValue>(std::move(message), ignoringReply);
}
