/*
 * Converts AccountsData to and from a JSON object under the same three keys, so a key renamed in
 * one direction must be renamed in the other or stored data no longer reads back.
 */
#include "AccountsData.h"

#include <Utils/JsonSupport.h>

void to_json(nlohmann::json &json, const AccountsData &record)
{
    json = nlohmann::json::object();
    JsonFields::writeOptional(json, "uid", record.uid);
    JsonFields::writeOptional(json, "nickname", record.nickname);
    JsonFields::writeOptional(json, "accounts", record.accounts);
}

void from_json(const nlohmann::json &json, AccountsData &record)
{
    JsonFields::requireObject(json);
    JsonFields::readOptional(json, "uid", record.uid);
    JsonFields::readOptional(json, "nickname", record.nickname);
    JsonFields::readOptional(json, "accounts", record.accounts);
}
