/*
 * Takes a finished sign-in through three stores of state: the agent, the "isLogin" setting and the
 * keychain. doAuthFromLsp() asks the agent first and lets its verdict decide whether the session
 * is saved or cleared. domain() later reads that saved session back, falling back to the
 * configured endpoint, and so feeds the requests AuthHandler sends.
 */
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

// The constructor is protected, so std::make_shared cannot reach it. The object must be owned by a
// shared_ptr, because the operations call shared_from_this().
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
    // Keeps the manager alive across the suspensions below, even if the caller drops its last
    // reference.
    const std::shared_ptr<AuthManager> self = shared_from_this();
    // Filled by position, and all values are optional strings: a swapped pair would still compile.
    // The session built further down takes them in a different order.
    const AuthRequest request{handover.userId,       handover.accessToken,  handover.nickName, handover.userName,
                              handover.enterpriseId, handover.refreshToken, handover.domain};
    const std::shared_ptr<LspService> agent = agent_();
    bool accepted = false;
    try {
        accepted = (co_await agent->authenticate(request)).authenticated;
    } catch (const std::exception &error) {
        Logger::service().error(QString::fromUtf8(error.what()));
        // Leaves before the setting and the keychain are touched, so an unreachable agent does not
        // sign the user out.
        co_return false;
    }
    sharedUserDefaults()->set(accepted, &UserDefaultPreferenceKeys::isLogin);
    AccountKeychain keychain;
    if (!accepted) {
        co_await keychain.clearSession();
        co_return false;
    }
    // Cannot fail the sign-in: setCustomEndpoint() catches the request's errors, and the session
    // is saved afterwards either way.
    if (config_->isCustomHostname())
        co_await setCustomEndpoint();
    const AuthenticatedSession session(handover.userId, handover.nickName, handover.userName, handover.accessToken,
                                       handover.refreshToken, handover.enterpriseId, handover.enterpriseName, handover.domain);
    const QString sessionJson = JsonUtils::objectToJson(session).value_or(QString());
    co_await keychain.saveSession(sessionJson);
    co_return true;
}

QCoro::Task<void> AuthManager::setCustomEndpoint()
{
    const std::shared_ptr<AuthManager> self = shared_from_this();
    const std::shared_ptr<LspService> agent = agent_();
    const QString endpoint = config_->resolvedEndpoint();
    try {
        const SetRuntimeEndpointResponse response = co_await agent->setRuntimeEndpoint(endpoint);
        // A reply with an absent or empty endpoint is not counted as success and leaves no log
        // line.
        if (response.endpoint && !response.endpoint->isEmpty())
            Logger::service().info(QStringLiteral("set runtime endpoint success"));
    } catch (const std::exception &error) {
        Logger::service().info(QStringLiteral("set runtime endpoint error: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<QString> AuthManager::domain() const
{
    const std::shared_ptr<const AuthManager> self = shared_from_this();
    AccountKeychain keychain;
    const std::shared_ptr<AuthenticatedSession> session = co_await keychain.loadSession();
    // Tests presence, not content: a stored empty domain is returned as it is and does not fall
    // through to the endpoint.
    if (session && session->domain()) {
        const QString stored = *session->domain();
        co_return stored;
    }
    // Only the host is used; scheme, port and path are dropped. An empty or malformed endpoint is
    // not a valid QUrl and gives empty text.
    const QUrl endpoint(self->config_->resolvedEndpoint());
    co_return endpoint.isValid() ? endpoint.host() : QString();
}
