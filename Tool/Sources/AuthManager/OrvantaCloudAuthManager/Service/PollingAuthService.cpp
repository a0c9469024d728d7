/*
 * Holds the steps shared by the polling sign-in flows: checking and opening the page, replacing
 * and cancelling timers, and signing in from a stored session. adoptSession() asks for the
 * accounts of the session's token, picks one and hands it over.
 */
#include "PollingAuthService.h"

#include <Platform/UrlOpener.h>

#include <QPointer>

#include <algorithm>

// authHandler_ is declared before auth_, so it is initialised from auth before that pointer is
// moved away.
PollingAuthService::PollingAuthService(std::shared_ptr<ProductConfigManager> config, std::shared_ptr<AuthManager> auth,
                                       PollingTimer::Timing timing)
    : authHandler_(config, auth), auth_(std::move(auth)), timing_(std::move(timing))
{
}

PollingAuthService::~PollingAuthService()
{
    authToken_.reset();
    accountInfo_.reset();
}

std::optional<QUrl> PollingAuthService::browserAddress(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Strict parsing rejects a malformed address instead of repairing it.
    const QUrl address(*text, QUrl::StrictMode);
    if (!Platform::UrlOpener::isWebAddress(address))
        return std::nullopt;
    return address;
}

QCoro::Task<bool> PollingAuthService::openInBrowser(QUrl address)
{
    const Platform::UrlOpener::Outcome outcome = co_await Platform::UrlOpener::openShared(std::move(address));
    co_return outcome == Platform::UrlOpener::Outcome::opened;
}

void PollingAuthService::startTimer(std::unique_ptr<PollingTimer> &timer, PollingTimer::Poll poll, std::function<void()> deadlinePassed)
{
    // The assignment destroys the previous timer, which ends its ticks.
    timer = std::make_unique<PollingTimer>(timing_, std::move(poll), std::move(deadlinePassed));
    timer->start();
}

void PollingAuthService::cancelTimer(const std::unique_ptr<PollingTimer> &timer)
{
    if (timer)
        timer->cancel();
}

QCoro::Task<bool> PollingAuthService::adoptSession(std::shared_ptr<AuthenticatedSession> session, AccountChoice choice)
{
    if (!session || !session->accessToken())
        co_return false;
    const QPointer<PollingAuthService> guard(this);
    const AccountsData data = co_await authHandler_.GetAccountsAsync(*session->accessToken());
    if (!guard || !data.accounts || data.accounts->empty())
        co_return false;
    const std::vector<AccountInfo> &accounts = *data.accounts;
    auto chosen = std::find_if(accounts.begin(), accounts.end(), [](const AccountInfo &account) { return account.lastLogin == true; });
    if (chosen == accounts.end()) {
        if (choice == AccountChoice::lastLoginOnly)
            co_return false;
        // For accounts A and B, neither marked as last login, lastLoginElseFirst yields A.
        chosen = accounts.begin();
    }
    // Set before the hand-over, so it stays even when the result is false.
    accountInfo_ = *chosen;
    const AuthHandover handover = handoverOf(*chosen, session->accessToken(), session->refreshToken(), session->domain());
    const std::shared_ptr<AuthManager> auth = auth_;
    const bool accepted = co_await auth->doAuthFromLsp(handover);
    co_return accepted;
}
