/*
 * Turns each sign-in operation into one HTTP request and unwraps the reply. The public methods
 * only choose verb, path, parameters and headers; fetch() checks the URL, adds the domain header
 * when given an AuthManager, sends, and returns the envelope's data or throws. Paths go through
 * url(), and those that depend on the login type through pathForLoginType() first. A rejected
 * reply is quoted in the error only after leaveOutCredentials() has removed the credential
 * members, because callers log that text.
 */
#include "AuthHandler.h"

#include "AuthManager.h"

#include <Utils/CredentialNames.h>
#include <Utils/CustomSimpleError.h>
#include <Utils/JsonUtils.h>

#include <QUrl>

namespace {

enum class Method { get, post };

// Works in place and to any depth. A member with a credential name goes with its whole value, even
// if that is an object or array; other members are kept and searched.
void leaveOutCredentials(nlohmann::json &value)
{
    if (value.is_object()) {
        for (auto member = value.begin(); member != value.end();) {
            if (CredentialNames::contains(member.key())) {
                // erase() returns the iterator after the removed member, so only the other branch
                // may advance; stepping here as well would skip a member.
                member = value.erase(member);
            } else {
                leaveOutCredentials(member.value());
                ++member;
            }
        }
    } else if (value.is_array()) {
        for (nlohmann::json &element : value)
            leaveOutCredentials(element);
    }
}

template<typename T>
QString quotedReply(const std::optional<JsonResponse<T>> &reply)
{
    // A missing reply is quoted as JSON null. The removal works on this JSON copy, not on the
    // reply.
    nlohmann::json shown = nullptr;
    if (reply)
        shown = *reply;
    leaveOutCredentials(shown);
    return JsonUtils::objectToJson(shown).value_or(QString());
}

// Credentials may go in clear text only to this machine.
bool isSafeForCredentials(const QString &url)
{
    const QUrl address(url);
    if (address.scheme() == QLatin1String("https"))
        return true;
    // QUrl gives an IPv6 host without its brackets, so a URL written with [::1] still matches
    // "::1" here.
    const QString host = address.host();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") || host == QLatin1String("localhost");
}

// With a hand-over given, the request carries its domain as "X-Domain"; finding the domain may
// wait for the keychain.
template<typename T>
QCoro::Task<T> fetch(HttpManager &http, Method method, QString prefix, QString url, HttpManager::TextMap parameters,
                     HttpManager::TextMap headers, std::shared_ptr<AuthManager> domainSource = nullptr)
{
    try {
        // Comes first, so a refused URL neither waits for the keychain nor sends anything. Thrown
        // inside the try, the refusal also gets the operation's prefix and URL.
        if (!isSafeForCredentials(url))
            throw CustomSimpleError(QStringLiteral("sign-in endpoint refused: credentials are sent only over https"));
        if (domainSource) {
            const QString domain = co_await domainSource->domain();
            headers.insert(QStringLiteral("X-Domain"), domain);
        }
        std::optional<JsonResponse<T>> reply;
        if (method == Method::get)
            reply = co_await http.getJsonResponse<T>(url, std::move(parameters), std::move(headers));
        else
            reply = co_await http.postJsonResponse<T>(url, std::nullopt, std::move(parameters), std::move(headers));
        // Code 0 without data is rejected just like code 1 with data. The catch below wraps this
        // error too, so its message carries prefix and URL twice: once before "error:", once
        // before "response:".
        if (!reply || reply->code != 0 || !reply->data)
            throw CustomSimpleError(prefix + url + QStringLiteral(", response: ") + quotedReply(reply));
        T data = std::move(*reply->data);
        co_return data;
    } catch (const std::exception &error) {
        throw CustomSimpleError(prefix + url + QStringLiteral(", error: ") + QString::fromUtf8(error.what()));
    }
}

QString bearer(const QString &accessToken)
{
    return QStringLiteral("Bearer ") + accessToken;
}

} // namespace

AuthHandler::AuthHandler() : AuthHandler(ProductConfigManager::shared(), AuthManager::shared()) {}

// The HTTP client is held by plain pointer and not owned: it must outlive the handler and any call
// still running.
AuthHandler::AuthHandler(std::shared_ptr<ProductConfigManager> config, std::shared_ptr<AuthManager> auth, HttpManager &http)
    : config_(std::move(config)), auth_(std::move(auth)), http_(&http)
{
}

// For example, "/accounts" becomes "/plugin/accounts" for external-link-v2 and stays "/accounts"
// otherwise. Paths that already start with "/plugin" must not be passed here.
QString AuthHandler::pathForLoginType(const QString &path) const
{
    return config_->isExternalLinkV2() ? QStringLiteral("/plugin") + path : path;
}

// Plain concatenation: path must bring its leading slash. The endpoint is asked for on every call,
// so a changed configuration applies to the next request.
QString AuthHandler::url(const QString &path) const
{
    return config_->resolvedEndpoint() + path;
}

QCoro::Task<AuthStateData> AuthHandler::GetAuthStateDataAsync()
{
    return fetch<AuthStateData>(*http_, Method::post, QStringLiteral("GetAuthStateDataAsync error, url: "),
                                url(QStringLiteral("/plugin/auth/state")), {{QStringLiteral("platform"), QStringLiteral("xcode")}}, {});
}

QCoro::Task<TokenInfo> AuthHandler::GetTokenWithState(QString state)
{
    return fetch<TokenInfo>(*http_, Method::get, QStringLiteral("GetTokenWithState error, url: "),
                            url(QStringLiteral("/plugin/auth/token")), {{QStringLiteral("state"), state}}, {}, auth_);
}

// Takes the domain as an argument instead of passing auth_, since AuthManager::domain() would
// answer from the stored session, not from the sign-in being completed.
QCoro::Task<AccountInfo> AuthHandler::GetLoginAccount(QString state, QString accessToken, QString domain)
{
    return fetch<AccountInfo>(*http_, Method::get, QStringLiteral("GetLoginAccount error, url: "),
                              url(QStringLiteral("/plugin/login/account")), {{QStringLiteral("state"), state}},
                              {{QStringLiteral("Authorization"), bearer(accessToken)}, {QStringLiteral("X-Domain"), domain}});
}

QCoro::Task<AccountsData> AuthHandler::GetAccountsAsync(QString accessToken)
{
    return fetch<AccountsData>(*http_, Method::get, QStringLiteral("GetAccountsAsync error, url: "),
                               url(pathForLoginType(QStringLiteral("/accounts"))), {},
                               {{QStringLiteral("Authorization"), bearer(accessToken)}}, auth_);
}

QCoro::Task<DeviceAuth> AuthHandler::postDevice()
{
    return fetch<DeviceAuth>(*http_, Method::post, QStringLiteral("postDevice error, url: "), url(QStringLiteral("/auth/device")), {}, {});
}

QCoro::Task<TokenInfo> AuthHandler::postToken(QString deviceCode)
{
    return fetch<TokenInfo>(*http_, Method::post, QStringLiteral("postToken error, url: "),
                            url(pathForLoginType(QStringLiteral("/auth/token"))), {{QStringLiteral("deviceCode"), deviceCode}}, {});
}

QCoro::Task<TokenInfo> AuthHandler::refreshToken(QString refreshToken)
{
    return fetch<TokenInfo>(*http_, Method::post, QStringLiteral("refreshToken error, url: "),
                            url(pathForLoginType(QStringLiteral("/auth/token/refresh"))), {},
                            {{QStringLiteral("X-Refresh-Token"), refreshToken}}, auth_);
}
