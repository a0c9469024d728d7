#include "AuthManager.h"

#include <AuthenticatedSession/AuthenticatedSession.h>
#include <Keychain/AccountKeychain.h>
#include <Logger/Logger.h>
#include <LspService/LspService.h>
#include <Preferences/SharedUserDefaults.h>
#include <Preferences/UserDefaultPreferenceKeys.h>
#include <Utils/JsonUtils.h>

#include <QUrl>

std::shared_ptr<AuthManager> AuthManager::shared()
{
    static const std::shared_ptr<AuthManager> instance =
        create([] { return LspService::shared().shared_from_this(); }, ProductConfigManager::shared());
    return instance;
}

std::shared_ptr<AuthManager> AuthManager::create(AgentProvider agent, std::shared_ptr<ProductConfigManager> config)
{
    return std::shared_ptr<AuthManager>(new AuthManager(std::move(agent), std::move(config)));
}

AuthManager::AuthManager(AgentProvider agent, std::shared_ptr<ProductConfigManager> config)
    : agent_(std::move(agent)), config_(std::move(config))
{
}

QCoro::Task<bool> AuthManager::doAuthFromLsp(AuthHandover handover)
{
    const std::shared_ptr<AuthManager> self = shared_from_this();
    const AuthRequest request{handover.userId,       handover.accessToken,  handover.nickName, handover.userName,
                              handover.enterpriseId, handover.refreshToken, handover.domain};
    const std::shared_ptr<LspService> agent = agent_();
    bool accepted = false;
    try {
        accepted = (co_await agent->authenticate(request)).authenticated;
    } catch (const std::exception &error) {
        Logger::service().error(QString::fromUtf8(error.what()));
        co_return false;
    }
    sharedUserDefaults()->set(accepted, &UserDefaultPreferenceKeys::isLogin);
    if (!accepted) {
        AccountKeychain().clearSession();
        co_return false;
    }
    if (config_->isCustomHostname())
        co_await setCustomEndpoint();
    const AuthenticatedSession session(handover.userId, handover.nickName, handover.userName, handover.accessToken,
                                       handover.refreshToken, handover.enterpriseId, handover.enterpriseName, handover.domain);
    AccountKeychain().saveSession(JsonUtils::objectToJson(session).value_or(QString()));
    co_return true;
}

QCoro::Task<void> AuthManager::setCustomEndpoint()
{
    const std::shared_ptr<AuthManager> self = shared_from_this();
    const std::shared_ptr<LspService> agent = agent_();
    const QString endpoint = config_->resolvedEndpoint();
    try {
        const SetRuntimeEndpointResponse response = co_await agent->setRuntimeEndpoint(endpoint);
        if (response.endpoint && !response.endpoint->isEmpty())
            Logger::service().info(QStringLiteral("set runtime endpoint success"));
    } catch (const std::exception &error) {
        Logger::service().info(QStringLiteral("set runtime endpoint error: ") + QString::fromUtf8(error.what()));
    }
}

QString AuthManager::domain() const
{
    if (const std::shared_ptr<AuthenticatedSession> session = AccountKeychain().loadSession(); session && session->domain())
        return *session->domain();
    const QUrl endpoint(config_->resolvedEndpoint());
    return endpoint.isValid() ? endpoint.host() : QString();
}
