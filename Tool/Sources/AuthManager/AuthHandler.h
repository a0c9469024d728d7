#pragma once

#include "AccountInfo.h"
#include "AccountsData.h"
#include "AuthStateData.h"
#include "DeviceAuth.h"
#include "TokenInfo.h"

#include <ProductConfigManager/ProductConfigManager.h>
#include <Utils/HttpManager.h>

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

class AuthManager;

// The client of the code-hosting service's sign-in interface: seven calls, each one request
// under the resolved endpoint whose reply envelope must have "code" 0 and "data". It keeps no
// state, retries nothing and logs nothing.
//
// Every failure is one CustomSimpleError: "<operation> error, url: <url>, error: <cause>", where
// url is the endpoint and path without the query and a rejected reply's cause is "<operation>
// error, url: <url>, response: <envelope>" with every token, refresh token, device code and
// state left out of the envelope. Credentials go only over https: an endpoint with another
// scheme is refused without a request unless its host is 127.0.0.1, ::1 or localhost.
//
// Made and used on the event loop's thread. An operation builds its request before its first
// suspension and touches nothing of the handler afterwards, so the handler may go away while
// a call is under way.
class AuthHandler
{
public:
    // The shared configuration, hand-over (for "X-Domain") and HTTP client by default.
    AuthHandler();
    AuthHandler(std::shared_ptr<ProductConfigManager> config, std::shared_ptr<AuthManager> auth,
                HttpManager &http = HttpManager::shared());

    QCoro::Task<AuthStateData> GetAuthStateDataAsync();
    QCoro::Task<TokenInfo> GetTokenWithState(QString state);
    QCoro::Task<AccountInfo> GetLoginAccount(QString state, QString accessToken, QString domain);
    QCoro::Task<AccountsData> GetAccountsAsync(QString accessToken);
    QCoro::Task<DeviceAuth> postDevice();
    QCoro::Task<TokenInfo> postToken(QString deviceCode);
    QCoro::Task<TokenInfo> refreshToken(QString refreshToken);

private:
    // "/plugin" + path for the external-link-v2 login type, else the path alone.
    QString pathForLoginType(const QString &path) const;
    QString url(const QString &path) const;

    std::shared_ptr<ProductConfigManager> config_;
    std::shared_ptr<AuthManager> auth_;
    HttpManager *http_;
};
