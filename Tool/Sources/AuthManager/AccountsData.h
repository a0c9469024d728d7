/*
 * Holds the reply data of the accounts request; the list is optional so that an absent one stays
 * distinct from an empty one, which DomainService treats differently.
 */
#pragma once

#include "AccountInfo.h"

#include <QString>

#include <optional>
#include <vector>

// The signed-in user with all of its accounts.
struct AccountsData
{
    std::optional<QString> uid;
    std::optional<QString> nickname;
    std::optional<std::vector<AccountInfo>> accounts;

    friend bool operator==(const AccountsData &, const AccountsData &) = default;
};

void to_json(nlohmann::json &json, const AccountsData &record);
void from_json(const nlohmann::json &json, AccountsData &record);
