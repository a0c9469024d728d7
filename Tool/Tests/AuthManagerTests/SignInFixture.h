#pragma once

#include <AuthManager/AuthManager.h>
#include <Keychain/AccountKeychain.h>
#include <LspService/AgentLocation.h>
#include <LspService/LspService.h>
#include <Preferences/SharedUserDefaults.h>
#include <Preferences/UserDefaultPreferenceKeys.h>
#include <ProductConfigManager/ProductConfigManager.h>

#include <Support/AwaitHelpers.h>
#include <Support/CapturingLogSink.h>
#include <Support/HttpSupport/LoopbackHttpServer.h>
#include <Support/RecordingUrlOpener.h>
#include <Support/StandInAgent/StandInAgent.h>
#include <Support/TemporaryMainBundle.h>

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace TestSupport {

// Everything a sign-in meets, real where the product's parts are: a bundle of the test's own
// whose Info.plist names the login type and the loopback sign-in server as endpoint, and a bundle
// identifier base of its own (so its keychain items and settings suite are the test's alone);
// the stand-in agent behind an agent controller; the recording URL opener; the log captured.
class SignInFixture
{
public:
    using Json = StandInAgent::Json;

    // `type` absent: no EXTENSION_LOGIN_TYPE key. `host` replaces the server's address in the
    // endpoint.
    explicit SignInFixture(std::optional<QString> type, std::optional<QString> host = std::nullopt)
    {
        QVariantMap info{{QStringLiteral("BUNDLE_IDENTIFIER_BASE"), base},
                         {QStringLiteral("EXTENSION_LOGIN_PROTOCOL"), QStringLiteral("http")},
                         {QStringLiteral("EXTENSION_LOGIN_DOMAIN"), host.value_or(QStringLiteral("127.0.0.1:%1").arg(server.port()))}};
        if (type)
            info.insert(QStringLiteral("EXTENSION_LOGIN_TYPE"), *type);
        bundle.writeInfo(info);
        QDir().mkpath(bundle.bundle().resourcesPath());
        QFile::link(StandInAgent::executablePath(),
                    QDir(bundle.bundle().resourcesPath()).filePath(AgentLocation::executableName(AgentLocation::machineName())));
        setSharedUserDefaults(nullptr);
        await(AccountKeychain().clearSession());
        Platform::UrlOpener::setShared(opener);
        config = std::make_shared<ProductConfigManager>();
    }

    ~SignInFixture()
    {
        Platform::UrlOpener::setShared(nullptr);
        await(AccountKeychain().clearSession());
        setSharedUserDefaults(nullptr);
    }

    // Starts the agent controller with the stand-in's script in force and makes the hand-over.
    void startAgent(const Json &script = Json::object())
    {
        agent.setScript(script);
        LspServiceOptions options;
        options.location = AgentLocation(bundle.bundle());
        options.environment = [environment = agent.environment()] { return ready(environment); };
        options.openDocuments = [] { return QList<QUrl>(); };
        options.healthCheckPeriod = std::chrono::hours(1);
        service = await(LspService::create(std::move(options)));
        auth = AuthManager::create([lsp = service] { return lsp; }, config);
    }

    // The envelope of a successful reply around the payload.
    static QByteArray accepted(const Json &data) { return Json{{"code", 0}, {"msg", "ok"}, {"data", data}}.dump().c_str(); }

    static bool isLogin() { return sharedUserDefaults()->value(&UserDefaultPreferenceKeys::isLogin); }
    static std::shared_ptr<AuthenticatedSession> storedSession() { return await(AccountKeychain().loadSession()); }

    // The messages of the lines logged at the level, without their heads, in order.
    QStringList logged(Platform::OsLogType type) const
    {
        QStringList lines;
        for (const CapturedLogEntry &entry : log->entries()) {
            if (entry.type == type)
                lines.append(entry.message.mid(entry.message.indexOf(QLatin1String(" message: ")) + 10));
        }
        return lines;
    }
    QStringList errors() const { return logged(Platform::OsLogType::Error); }

    const QString base = QStringLiteral("com.orvanta.navello.test-") + QUuid::createUuid().toString(QUuid::Id128);
    ScopedLogCapture log;
    LoopbackHttpServer server;
    TemporaryMainBundle bundle;
    StandInAgent agent;
    std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
    std::shared_ptr<ProductConfigManager> config;
    std::shared_ptr<LspService> service;
    std::shared_ptr<AuthManager> auth;

private:
    static QCoro::Task<QProcessEnvironment> ready(QProcessEnvironment environment) { co_return environment; }
};

} // namespace TestSupport
