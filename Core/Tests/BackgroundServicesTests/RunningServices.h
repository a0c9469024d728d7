#pragma once

#include "ProductBundle.h"

#include <Support/HttpSupport/LoopbackHttpServer.h>
#include <Support/StandInBrowser.h>

#include <Client/Client.h>
#include <Logger/Logger.h>
#include <Preferences/SharedUserDefaults.h>
#include <Preferences/UserDefaultPreferenceKeys.h>
#include <XPCShared/XPCConnectionError.h>
#include <XPCShared/XPCExtensionService.h>

namespace TestSupport {

// The Info.plist entries that make the loopback server the product's sign-in endpoint.
inline QVariantMap signInEndpointInfo(const LoopbackHttpServer &server, const QString &loginType = QStringLiteral("external-link-v2"))
{
    return {{QStringLiteral("EXTENSION_LOGIN_PROTOCOL"), QStringLiteral("http")},
            {QStringLiteral("EXTENSION_LOGIN_DOMAIN"), QStringLiteral("127.0.0.1:%1").arg(server.port())},
            {QStringLiteral("EXTENSION_LOGIN_TYPE"), loginType}};
}

// A signed-in session of account "u1" as JSON text, tokens and all, and the sign-in server's
// answer that names "u1" (user name "ada") as the account last signed in, which is what a restore
// needs.
inline QString storedSession()
{
    return QString::fromStdString(StandInAgent::Json{{"userId", "u1"},
                                                     {"nickname", "nick"},
                                                     {"userName", "ada"},
                                                     {"accessToken", "at-secret"},
                                                     {"refreshToken", "rt-secret"},
                                                     {"enterpriseName", "Acme"},
                                                     {"domain", "acme.example"}}
                                      .dump());
}
inline void serveLastSignedInAccount(LoopbackHttpServer &server)
{
    server.on("GET", QStringLiteral("/plugin/accounts"),
              CannedReply::json(StandInAgent::Json{{"code", 0}, {"msg", "ok"}, {"data", {{"accounts", {{{"uid", "u1"}, {"enterpriseUserName", "ada"}, {"lastLogin", true}}}}}}}.dump().c_str()));
}

inline bool isLogin()
{
    return sharedUserDefaults()->value(&UserDefaultPreferenceKeys::isLogin);
}

// The text of what the call threw, with the cause inside the client's error.
template<typename T>
std::string failureOf(QCoro::Task<T> call)
{
    try {
        await(std::move(call));
    } catch (const XPCExtensionServiceError &error) {
        try {
            std::rethrow_exception(error.underlying());
        } catch (const XPCConnectionError &cause) {
            return (cause.name() + QStringLiteral(": ") + cause.description()).toStdString();
        } catch (const std::exception &cause) {
            return cause.what();
        }
    } catch (const std::exception &error) {
        return std::string("unexpected: ") + error.what();
    }
    return "no failure";
}

// The product's background services on the test's session bus: the bridge of a product bundle
// started as the bus would start it, with the stand-in agent as the agent and the loopback
// server as sign-in endpoint, and the extension-service client. The test process takes the
// bundle as its main bundle, so it shares the services' settings suite and keychain items.
// The services' standard error is the test's own unless a file is named for it (the extension
// service inherits the bridge's). An empty login type leaves the sign-in unconfigured, as in a
// build that names no sign-in endpoint. The variables given join the services' environment. The
// stand-in browser is first on the services' PATH, so an address they open reaches it unless a
// desktop portal on the bus takes it. The test talks to them over a connection of its own to the
// session bus the environment names when they start (an ActivationBus of the test, or the
// harness's), and so does a window of the test: its client (getService()) is one of its own there.
class RunningServices
{
public:
    using Json = StandInAgent::Json;

    explicit RunningServices(const QString &loginType = QStringLiteral("external-link-v2"), const Json &agentScript = Json::object(),
                             const QString &standardErrorFile = QString(), const QProcessEnvironment &environment = {})
        : product(loginType.isEmpty() ? QVariantMap() : signInEndpointInfo(server, loginType))
    {
        Platform::Bundle::setMainBundlePath(product.bundle.bundlePath());
        setSharedUserDefaults(nullptr);
        agent.setScript(agentScript);
        QProcessEnvironment servicesEnvironment = agent.environment();
        servicesEnvironment.insert(environment);
        bridge.setProcessEnvironment(browser.onPath(servicesEnvironment));
        bridge.setProcessChannelMode(standardErrorFile.isEmpty() ? QProcess::ForwardedChannels : QProcess::ForwardedOutputChannel);
        if (!standardErrorFile.isEmpty())
            bridge.setStandardErrorFile(standardErrorFile);
        bridge.start(product.program(QStringLiteral("Applications/CommunicationBridge")), QStringList());
        waitUntil([&] { return bus.interface()->isServiceRegistered(product.bridgeName()).value() || bridge.state() == QProcess::NotRunning; });
        client = XPCExtensionService::create(Logger::client(), XPCConnectionOptions{bus});
        setService(XPCExtensionService::create(Logger::client(), XPCConnectionOptions{bus}));
    }
    ~RunningServices()
    {
        setService(nullptr);
        bridge.kill();
        bridge.waitForFinished();
        setSharedUserDefaults(nullptr);
        Platform::Bundle::setMainBundlePath({});
        QDBusConnection::disconnectFromBus(bus.name());
    }

    qint64 serviceProcess() const { return ownerProcess(bus, product.serviceName()); }

    const QDBusConnection bus{QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                                            QStringLiteral("running-services-") + QUuid::createUuid().toString(QUuid::Id128))};
    LoopbackHttpServer server;
    ProductBundle product;
    StandInAgent agent;
    StandInBrowser browser;
    QProcess bridge;
    std::shared_ptr<XPCExtensionService> client;
};

} // namespace TestSupport
