#pragma once

#include "WorkspaceFolder.h"

#include <Utils/JsonSupport.h>

#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

// The client's name and version, as the "initialize" request introduces it.
struct ClientInfo
{
    QString name;
    std::optional<QString> version;

    friend bool operator==(const ClientInfo &, const ClientInfo &) = default;
};

// The workspace capabilities the client announces; only the ones this client states are typed.
struct WorkspaceClientCapabilities
{
    std::optional<bool> applyEdit;
    std::optional<bool> workspaceFolders;

    friend bool operator==(const WorkspaceClientCapabilities &, const WorkspaceClientCapabilities &) = default;
};

// The client's capabilities. The groups this client never states are kept as JSON values.
struct ClientCapabilities
{
    std::optional<WorkspaceClientCapabilities> workspace;
    std::optional<nlohmann::json> textDocument;
    std::optional<nlohmann::json> window;
    std::optional<nlohmann::json> general;
    std::optional<nlohmann::json> experimental;

    friend bool operator==(const ClientCapabilities &, const ClientCapabilities &) = default;
};

// The params of the Language Server Protocol's "initialize" request. Absent members are left
// out of the JSON object, apart from "processId", which the protocol requires (null when absent).
struct InitializeParams
{
    std::optional<qint64> processId;
    std::optional<ClientInfo> clientInfo;
    std::optional<QString> locale;
    std::optional<QString> rootPath;
    std::optional<QString> rootUri;
    std::optional<nlohmann::json> initializationOptions;
    ClientCapabilities capabilities;
    std::optional<QString> trace;
    std::optional<std::vector<WorkspaceFolder>> workspaceFolders;

    friend bool operator==(const InitializeParams &, const InitializeParams &) = default;
};

void to_json(nlohmann::json &json, const ClientInfo &info);
void from_json(const nlohmann::json &json, ClientInfo &info);
void to_json(nlohmann::json &json, const WorkspaceClientCapabilities &capabilities);
void from_json(const nlohmann::json &json, WorkspaceClientCapabilities &capabilities);
void to_json(nlohmann::json &json, const ClientCapabilities &capabilities);
void from_json(const nlohmann::json &json, ClientCapabilities &capabilities);
void to_json(nlohmann::json &json, const InitializeParams &params);
void from_json(const nlohmann::json &json, InitializeParams &params);
