/*
 * Turns an account and its tokens into the plain texts of a hand-over, with absent values becoming
 * empty.
 */
#include "OrvantaCloudAuthService.h"

namespace {

QString textOrEmpty(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

} // namespace

AuthHandover OrvantaCloudAuthService::handoverOf(const AccountInfo &account, const std::optional<QString> &accessToken,
                                                 const std::optional<QString> &refreshToken, const std::optional<QString> &domain)
{
    // An empty enterprise name counts as absent: with "" and the nickname "Li", both name fields
    // become "Li". With neither present, both are empty.
    const QString userName = account.enterpriseUserName && !account.enterpriseUserName->isEmpty()
        ? *account.enterpriseUserName
        : textOrEmpty(account.nickname);
    return AuthHandover{textOrEmpty(account.uid),          userName,
                        userName,                          textOrEmpty(account.enterpriseId),
                        textOrEmpty(account.enterpriseName), textOrEmpty(accessToken),
                        textOrEmpty(refreshToken),         textOrEmpty(domain)};
}
