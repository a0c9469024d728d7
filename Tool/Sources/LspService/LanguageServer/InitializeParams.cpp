/*
 * Converts the params of "initialize" to and from JSON, each struct through its own pair of
 * functions, which nlohmann finds by argument type. The params' pair leads to the capabilities'
 * pair, and that one to the workspace's. Members that may be absent go through writeOptional and
 * readOptional.
 */
#include "InitializeParams.h"

using JsonFields::readOptional;
using JsonFields::writeOptional;

void to_json(nlohmann::json &json, const ClientInfo &info)
{
    // A list of pairs that start with a text becomes an object, so this gives {"name":...} and not
    // an array.
    json = nlohmann::json{{"name", info.name}};
    writeOptional(json, "version", info.version);
}

void from_json(const nlohmann::json &json, ClientInfo &info)
{
    // at() throws when the name is missing; the version may be absent.
    info.name = json.at("name").get<QString>();
    readOptional(json, "version", info.version);
}

void to_json(nlohmann::json &json, const WorkspaceClientCapabilities &capabilities)
{
    // With no member set this still writes {}; a json left as default construction made it would
    // be null.
    json = nlohmann::json::object();
    writeOptional(json, "applyEdit", capabilities.applyEdit);
    writeOptional(json, "workspaceFolders", capabilities.workspaceFolders);
}

void from_json(const nlohmann::json &json, WorkspaceClientCapabilities &capabilities)
{
    readOptional(json, "applyEdit", capabilities.applyEdit);
    readOptional(json, "workspaceFolders", capabilities.workspaceFolders);
}

void to_json(nlohmann::json &json, const ClientCapabilities &capabilities)
{
    json = nlohmann::json::object();
    writeOptional(json, "workspace", capabilities.workspace);
    writeOptional(json, "textDocument", capabilities.textDocument);
    writeOptional(json, "window", capabilities.window);
    writeOptional(json, "general", capabilities.general);
    writeOptional(json, "experimental", capabilities.experimental);
}

void from_json(const nlohmann::json &json, ClientCapabilities &capabilities)
{
    readOptional(json, "workspace", capabilities.workspace);
    readOptional(json, "textDocument", capabilities.textDocument);
    readOptional(json, "window", capabilities.window);
    readOptional(json, "general", capabilities.general);
    readOptional(json, "experimental", capabilities.experimental);
}

void to_json(nlohmann::json &json, const InitializeParams &params)
{
    // Goes in even when empty, as null, where writeOptional would leave the member out.
    json = nlohmann::json{{"processId", params.processId}};
    writeOptional(json, "clientInfo", params.clientInfo);
    writeOptional(json, "locale", params.locale);
    writeOptional(json, "rootPath", params.rootPath);
    writeOptional(json, "rootUri", params.rootUri);
    writeOptional(json, "initializationOptions", params.initializationOptions);
    // Assigned directly, so default capabilities still go out as {}, which from_json needs to
    // find.
    json["capabilities"] = params.capabilities;
    writeOptional(json, "trace", params.trace);
    writeOptional(json, "workspaceFolders", params.workspaceFolders);
}

void from_json(const nlohmann::json &json, InitializeParams &params)
{
    // Tolerates a message without this member, though to_json writes it every time.
    readOptional(json, "processId", params.processId);
    readOptional(json, "clientInfo", params.clientInfo);
    readOptional(json, "locale", params.locale);
    readOptional(json, "rootPath", params.rootPath);
    readOptional(json, "rootUri", params.rootUri);
    readOptional(json, "initializationOptions", params.initializationOptions);
    // The one required member: at() throws without it.
    params.capabilities = json.at("capabilities").get<ClientCapabilities>();
    readOptional(json, "trace", params.trace);
    readOptional(json, "workspaceFolders", params.workspaceFolders);
}
