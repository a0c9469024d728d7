#pragma once

#include "AuthHandover.h"

#include <ProductConfigManager/ProductConfigManager.h>

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class LspService;

// Where a finished sign-in becomes the signed-in state: the agent is given the credentials, its
// verdict goes to the "isLogin" setting, and the session is kept in the account store (or the
// store is cleared when the agent refused). Lives on the event loop's thread; each operation holds
// the manager while it runs.
class AuthManager : public std::enable_shared_from_this<AuthManager>
{
public:
    using AgentProvider = std::function<std::shared_ptr<LspService>()>;

    // The process-wide manager over the shared agent controller and sign-in configuration; the
    // agent is started only when a hand-over first needs it.
    static std::shared_ptr<AuthManager> shared();
    static std::shared_ptr<AuthManager> create(AgentProvider agent, std::shared_ptr<ProductConfigManager> config);

    virtual ~AuthManager() = default;
    AuthManager(const AuthManager &) = delete;
    AuthManager &operator=(const AuthManager &) = delete;

    // Sends "ferrowin/authentication" (without the enterprise name); true when the agent accepted.
    // Accepted: "isLogin" true, for custom-hostname the agent is told the endpoint, then the
    // session is saved. Refused: "isLogin" false and the stored session cleared. A failed request
    // is one error line and changes nothing. Never throws.
    virtual QCoro::Task<bool> doAuthFromLsp(AuthHandover handover);
    // The domain the sign-in interface sends as "X-Domain": the stored session's (even empty),
    // else the host of the resolved endpoint, else empty text. Throws when the keychain cannot be
    // read.
    virtual QCoro::Task<QString> domain() const;
    // Tells the agent the resolved endpoint; a failure is one info line. Never throws.
    QCoro::Task<void> setCustomEndpoint();

    const std::shared_ptr<ProductConfigManager> &productConfig() const { return config_; }

protected:
    AuthManager(AgentProvider agent, std::shared_ptr<ProductConfigManager> config);

private:
    AgentProvider agent_;
    std::shared_ptr<ProductConfigManager> config_;
};
