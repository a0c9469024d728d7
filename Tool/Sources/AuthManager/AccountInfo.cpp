/*
 * Converts account records and their deploy status to and from JSON through the overloads that
 * nlohmann::json finds by argument type. Account fields are optional one by one, whereas a deploy
 * status must have its code. The deploy status has converters of its own and takes no part in the
 * account's JSON.
 */
#include "AccountInfo.h"

#include <SuggestionBasic/JsonInteger.h>
#include <Utils/JsonSupport.h>

void to_json(nlohmann::json &json, const AccountInfo &record)
{
    // Starts from an empty object, so that a record with no field set becomes {} and not null,
    // which requireObject is there to turn away on reading.
    json = nlohmann::json::object();
    JsonFields::writeOptional(json, "uid", record.uid);
    JsonFields::writeOptional(json, "nickname", record.nickname);
    JsonFields::writeOptional(json, "type", record.type);
    JsonFields::writeOptional(json, "enterpriseId", record.enterpriseId);
    JsonFields::writeOptional(json, "enterpriseName", record.enterpriseName);
    JsonFields::writeOptional(json, "enterpriseLogo", record.enterpriseLogo);
    JsonFields::writeOptional(json, "enterpriseUserName", record.enterpriseUserName);
    JsonFields::writeOptional(json, "pluginEnabled", record.pluginEnabled);
    JsonFields::writeOptional(json, "lastLogin", record.lastLogin);
    JsonFields::writeOptional(json, "expireAt", record.expireAt);
}

void from_json(const nlohmann::json &json, AccountInfo &record)
{
    JsonFields::requireObject(json);
    JsonFields::readOptional(json, "uid", record.uid);
    JsonFields::readOptional(json, "nickname", record.nickname);
    JsonFields::readOptional(json, "type", record.type);
    JsonFields::readOptional(json, "enterpriseId", record.enterpriseId);
    JsonFields::readOptional(json, "enterpriseName", record.enterpriseName);
    JsonFields::readOptional(json, "enterpriseLogo", record.enterpriseLogo);
    JsonFields::readOptional(json, "enterpriseUserName", record.enterpriseUserName);
    JsonFields::readOptional(json, "pluginEnabled", record.pluginEnabled);
    JsonFields::readOptional(json, "lastLogin", record.lastLogin);
    // Read through the integer helper, unlike the fields above, although writing treats it like
    // them.
    readOptionalJsonInteger(json, "expireAt", record.expireAt);
    // Cleared because the JSON is not consulted for it; a record that is read into again would
    // otherwise keep its earlier status.
    record.deployStatus.reset();
}

void to_json(nlohmann::json &json, const AccountInfo::DeployStatus &record)
{
    // The code is written even when it is zero; the two messages go through the optional writer.
    json = nlohmann::json{{"statusCode", record.statusCode}};
    JsonFields::writeOptional(json, "statusMsg", record.statusMsg);
    JsonFields::writeOptional(json, "detailMsg", record.detailMsg);
}

void from_json(const nlohmann::json &json, AccountInfo::DeployStatus &record)
{
    // at() throws when the key is missing or the value is not an object, so no separate object
    // check is needed here.
    record.statusCode = readJsonInteger(json.at("statusCode"));
    JsonFields::readOptional(json, "statusMsg", record.statusMsg);
    JsonFields::readOptional(json, "detailMsg", record.detailMsg);
}
