#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

// The agent's proxy settings: part of its vocabulary, though nothing in the product sends them.
struct ProxyConfiguration
{
    QString mode;
    QString systemProxyURL;
    QString customProxyURL;

    friend bool operator==(const ProxyConfiguration &, const ProxyConfiguration &) = default;
};

void to_json(nlohmann::json &json, const ProxyConfiguration &record);
void from_json(const nlohmann::json &json, ProxyConfiguration &record);
