#pragma once

#include <Utils/JsonSupport.h>

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The server's name and version, as its "initialize" result introduces it.
struct ServerInfo
{
    QString name;
    std::optional<QString> version;

    friend bool operator==(const ServerInfo &, const ServerInfo &) = default;
};

// The result of the Language Server Protocol's "initialize" request. The product reads nothing
// of the server's capabilities, so they stay a JSON value (required).
struct InitializeResult
{
    nlohmann::json capabilities;
    std::optional<ServerInfo> serverInfo;

    friend bool operator==(const InitializeResult &, const InitializeResult &) = default;
};

void to_json(nlohmann::json &json, const ServerInfo &info);
void from_json(const nlohmann::json &json, ServerInfo &info);
void to_json(nlohmann::json &json, const InitializeResult &result);
void from_json(const nlohmann::json &json, InitializeResult &result);
