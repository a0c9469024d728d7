#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

// One account of the signed-in user.
struct AccountInfo
{
    // Has a JSON form of its own, but an account never reads or writes it.
    struct DeployStatus
    {
        qint64 statusCode = 0;
        std::optional<QString> statusMsg;
        std::optional<QString> detailMsg;

        friend bool operator==(const DeployStatus &, const DeployStatus &) = default;
    };

    std::optional<QString> uid;
    std::optional<QString> nickname;
    std::optional<QString> type;
    std::optional<QString> enterpriseId;
    std::optional<QString> enterpriseName;
    std::optional<QString> enterpriseLogo;
    std::optional<QString> enterpriseUserName;
    std::optional<bool> pluginEnabled;
    // A flag, not a time: the account the user signed in with last.
    std::optional<bool> lastLogin;
    std::optional<qint64> expireAt;
    // Not part of the JSON form: always absent after reading.
    std::optional<DeployStatus> deployStatus;

    friend bool operator==(const AccountInfo &, const AccountInfo &) = default;
};

void to_json(nlohmann::json &json, const AccountInfo &record);
void from_json(const nlohmann::json &json, AccountInfo &record);
void to_json(nlohmann::json &json, const AccountInfo::DeployStatus &record);
void from_json(const nlohmann::json &json, AccountInfo::DeployStatus &record);
