/*
 * Carries the three proxy settings to and from JSON without checking the mode or the URLs.
 */
#include "ProxyConfiguration.h"

#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const ProxyConfiguration &record)
{
    // A URL left unset still gets its key, since reading requires it.
    json = nlohmann::json{{"mode", record.mode}, {"systemProxyURL", record.systemProxyURL}, {"customProxyURL", record.customProxyURL}};
}

void from_json(const nlohmann::json &json, ProxyConfiguration &record)
{
    json.at("mode").get_to(record.mode);
    json.at("systemProxyURL").get_to(record.systemProxyURL);
    json.at("customProxyURL").get_to(record.customProxyURL);
}
