#pragma once

#include "XPCConnection.h"
#include "XPCConnectionOptions.h"
#include "XPCListenerEndpoint.h"
#include "XPCProtocol.h"
#include "XPCServiceDelegate.h"

#include <Logger/Logger.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <variant>

// The holder of the connection to one service: built on first use, kept while it lives, rebuilt
// once after it was invalidated. Interruptions and invalidations are logged and passed on to the
// delegate. Used on the thread of the application's event loop, which serialises the XPC layer.
class XPCService : public std::enable_shared_from_this<XPCService>
{
public:
    // A service reached by a well-known bus name, which the bus starts on demand.
    struct MachService
    {
        QString identifier;
    };
    // A service reached by its endpoint, a unique bus name.
    struct Anonymous
    {
        XPCListenerEndpoint endpoint;
    };
    using Kind = std::variant<MachService, Anonymous>;

    // Connects nothing yet. The logger must outlive the service.
    static std::shared_ptr<XPCService> create(Kind kind, const XPCProtocol &interface, const Logger &logger,
                                              std::weak_ptr<XPCServiceDelegate> delegate = {}, XPCConnectionOptions options = {});
    // Closes the connection without a log line or a notice to the delegate.
    ~XPCService();
    XPCService(const XPCService &) = delete;
    XPCService &operator=(const XPCService &) = delete;

    // The current connection, built when there is none or the last one was invalidated; none
    // when the bus cannot be reached at all.
    std::shared_ptr<XPCConnection> connection();

    void setDelegate(std::weak_ptr<XPCServiceDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    XPCService(Kind kind, const XPCProtocol &interface, const Logger &logger, std::weak_ptr<XPCServiceDelegate> delegate, XPCConnectionOptions options);

    std::shared_ptr<XPCConnection> buildConnection();
    void dropConnection();
    // The delegate hears of it from the event loop, not inside the bus's notice.
    void notifyDelegate(void (XPCServiceDelegate::*notice)(const XPCService &));

    const Kind kind_;
    const XPCProtocol &interface_;
    const Logger &logger_;
    std::weak_ptr<XPCServiceDelegate> delegate_;
    const XPCConnectionOptions options_;
    bool isInvalidated_ = false;
    std::shared_ptr<XPCConnection> connection_;
};

// Whether a connection to the endpoint can be made. Nothing is sent to it, so an endpoint whose
// service does not answer, or has left the bus, passes; only a bus that cannot be reached or a
// text that is no unique bus name fails. Runs on the event loop's thread, as the XPC layer does.
QCoro::Task<bool> testXPCListenerEndpoint(XPCListenerEndpoint endpoint, XPCConnectionOptions options = {});
