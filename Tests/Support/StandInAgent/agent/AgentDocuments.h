#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

// The documents the host has reported as open, each with its text as last reported. A change
// report replaces the whole text with its last change's text, whatever range it names.
class AgentDocuments
{
public:
    using Json = nlohmann::ordered_json;

    // Takes in "textDocument/didOpen", "textDocument/didChange" and "textDocument/didClose";
    // ignores every other method, and a report whose params are not shaped as the protocol's.
    void take(const std::string &method, const Json &params);

    // The document's text; none when it is not open.
    std::optional<std::string> text(const std::string &uri) const;

    // The error object for a "ferrowin/stream-completions" request whose params name a document
    // ("uri") that is not open: code -32603, "Document [<uri>] is not opened yet.". None for
    // other methods, for an open document, and for params that name none.
    std::optional<Json> notOpenedError(const std::string &method, const Json &params) const;

private:
    void takeReport(const std::string &method, const Json &params);

    std::map<std::string, std::string> texts_;
};
