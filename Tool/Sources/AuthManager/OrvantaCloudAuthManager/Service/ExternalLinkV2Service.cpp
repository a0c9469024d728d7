/*
 * Signs a user in through a browser page and two polls, and can also reuse or renew a stored
 * session. login() fetches an auth state, opens its page and starts both timers.
 * doPostTokenWithState() stores the token in authToken_, which DoGetAccount() needs before it can
 * ask for the account and pass the result to the AuthManager. The coroutines may outlive the
 * service, so they test a QPointer guard after a suspension before touching members again.
 */
#include "ExternalLinkV2Service.h"

#include "SignInError.h"

#include <Logger/Logger.h>

#include <QPointer>

namespace {

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

ExternalLinkV2Service::ExternalLinkV2Service(std::shared_ptr<ProductConfigManager> config, std::shared_ptr<AuthManager> auth,
                                             PollingTimer::Timing timing)
    : PollingAuthService(std::move(config), std::move(auth), std::move(timing))
{
}

QCoro::Task<void> ExternalLinkV2Service::login()
{
    const QPointer<ExternalLinkV2Service> guard(this);
    // Cleared first, so that the account poll does not start from the token left by an earlier
    // sign-in.
    authToken_.reset();
    accountInfo_.reset();
    const AuthStateData stateData = co_await authHandler_.GetAuthStateDataAsync();
    if (!guard)
        co_return;
    const std::optional<QUrl> address = browserAddress(stateData.authUrl);
    if (!address)
        throw SignInError(SignInError::Case::noSignInAddress);
    if (!stateData.state)
        throw SignInError(SignInError::Case::noState);
    // A page the user never saw cannot be finished: nothing polls for it.
    const bool opened = co_await openInBrowser(*address);
    if (!guard)
        co_return;
    if (!opened)
        throw SignInError(SignInError::Case::browserNotOpened);
    startCheckLoginStatusTimer(*stateData.state);
    getLoginAccount(*stateData.state);
}

QCoro::Task<bool> ExternalLinkV2Service::doAuthFromLocal(std::shared_ptr<AuthenticatedSession> session)
{
    return adoptSession(std::move(session), AccountChoice::lastLoginOnly);
}

QCoro::Task<void> ExternalLinkV2Service::refreshToken(std::shared_ptr<AuthenticatedSession> session)
{
    if (!session || !hasText(session->refreshToken()))
        co_return;
    const QPointer<ExternalLinkV2Service> guard(this);
    const TokenInfo renewed = co_await authHandler_.refreshToken(*session->refreshToken());
    if (!guard || !hasText(renewed.accessToken) || !hasText(renewed.refreshToken))
        co_return;
    const auto text = [](const std::optional<QString> &value) { return value.value_or(QString()); };
    // Built before the co_await: GCC 12 destroys a braced temporary inside one twice.
    const AuthHandover handover{text(session->userId()),       text(session->userName()),       text(session->nickname()),
                                text(session->enterpriseId()), text(session->enterpriseName()), renewed.accessToken,
                                renewed.refreshToken,          text(session->domain())};
    // The local owner keeps the AuthManager alive during the await, even if this service and its
    // auth_ are destroyed meanwhile.
    const std::shared_ptr<AuthManager> auth = auth_;
    co_await auth->doAuthFromLsp(handover);
}

void ExternalLinkV2Service::startCheckLoginStatusTimer(const QString &state)
{
    // The timer is the service's own, so a tick always finds the service.
    startTimer(checkLoginStatusTimer_, [this, state] { return doPostTokenWithState(state); });
}

void ExternalLinkV2Service::getLoginAccount(const QString &state)
{
    // Of the two timers only this one reports its deadline; the token timer stops without a log
    // line.
    startTimer(getLoginAccountTimer_, [this, state] { return DoGetAccount(state); }, [] {
        Logger::service().error(QStringLiteral("getLoginAccount Timer cancelled: Current time exceeds the deadline"));
    });
}

// The state is taken by value so that the coroutine owns it: the text captured in the timer's poll
// may be gone once the request resumes.
QCoro::Task<void> ExternalLinkV2Service::doPostTokenWithState(QString state)
{
    const QPointer<ExternalLinkV2Service> guard(this);
    std::optional<TokenInfo> token;
    try {
        token = co_await authHandler_.GetTokenWithState(state);
    } catch (const std::exception &error) {
        // No member is touched here, as the service may be gone when the request fails. The timer
        // keeps running, so a later tick tries again.
        Logger::service().error(QStringLiteral("DoPostTokenWithState error: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    if (!guard)
        co_return;
    // Stored even when unusable: the timer then goes on polling, and DoGetAccount() makes the same
    // check for itself.
    authToken_ = token;
    if (hasText(token->accessToken) && hasText(token->domain))
        cancelTimer(checkLoginStatusTimer_);
    else
        Logger::service().error(QStringLiteral("DoPostTokenWithState error: authtoken invalid"));
}

QCoro::Task<void> ExternalLinkV2Service::DoGetAccount(QString state)
{
    // A copy, so that the request and the hand-over use one and the same token even if authToken_
    // changes during the await.
    const std::optional<TokenInfo> token = authToken_;
    // Expected while the user is still signing in. With the default period of 2 s, a token stored
    // at 3 s is picked up by the tick at 4 s.
    if (!token || !hasText(token->accessToken) || !hasText(token->domain)) {
        Logger::service().error(QStringLiteral("DoGetAccount Authentication error: Missing or empty accessToken/domain"));
        co_return;
    }
    const QPointer<ExternalLinkV2Service> guard(this);
    AccountInfo account;
    try {
        account = co_await authHandler_.GetLoginAccount(state, *token->accessToken, *token->domain);
    } catch (const std::exception &error) {
        Logger::service().error(QStringLiteral("DoGetAccount error: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    if (!guard)
        co_return;
    accountInfo_ = account;
    // Stopped before the hand-over is awaited, so no further account poll starts while it runs.
    cancelTimer(getLoginAccountTimer_);
    const AuthHandover handover = handoverOf(account, token->accessToken, token->refreshToken, token->domain);
    const std::shared_ptr<AuthManager> auth = auth_;
    co_await auth->doAuthFromLsp(handover);
}
