/*
 * Keeps the text of each open document by its URI, fed by the host's reports and read when a
 * completion is answered. Applying a report may throw on a wrong shape, and take() swallows that,
 * so a malformed report changes nothing.
 */
#include "AgentDocuments.h"

void AgentDocuments::take(const std::string &method, const Json &params)
{
    try {
        takeReport(method, params);
    } catch (const Json::exception &) {
        // not a report this agent can keep; the log still shows it
    }
}

void AgentDocuments::takeReport(const std::string &method, const Json &params)
{
    if (method == "textDocument/didOpen") {
        const Json &document = params.at("textDocument");
        // The right side of an assignment is evaluated first, so a report without "text" throws
        // before an entry is made.
        texts_[document.at("uri").get<std::string>()] = document.at("text").get<std::string>();
    } else if (method == "textDocument/didChange") {
        // As a language server does, a change to a document that was never opened opens nothing.
        const auto document = texts_.find(params.at("textDocument").at("uri").get<std::string>());
        const Json &changes = params.at("contentChanges");
        // Of the changes "a" and then "ab" only "ab" is kept. An empty list leaves the text as it
        // was, since back() needs an element.
        if (document != texts_.end() && !changes.empty())
            document->second = changes.back().at("text").get<std::string>();
    } else if (method == "textDocument/didClose") {
        texts_.erase(params.at("textDocument").at("uri").get<std::string>());
    }
}

std::optional<std::string> AgentDocuments::text(const std::string &uri) const
{
    const auto it = texts_.find(uri);
    if (it == texts_.end())
        return std::nullopt;
    return it->second;
}

std::optional<AgentDocuments::Json> AgentDocuments::notOpenedError(const std::string &method, const Json &params) const
{
    if (method != "ferrowin/stream-completions" || !params.is_object() || !params.contains("uri") || !params["uri"].is_string())
        return std::nullopt;
    const std::string uri = params["uri"].get<std::string>();
    if (texts_.count(uri) > 0)
        return std::nullopt;
    return Json{{"code", -32603}, {"message", "Document [" + uri + "] is not opened yet."}};
}
