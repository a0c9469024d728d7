/*
 * Answers known methods through a chain of name comparisons, with fixed values and a few taken
 * from the params, the clock or the open documents. ScriptedAgent::answer asks here only after the
 * script and the check for an unopened document have decided nothing, and turns an empty return
 * into "Method not found".
 */
#include "DefaultAnswers.h"

#include <QDateTime>

namespace {

using Json = nlohmann::ordered_json;

std::string textParam(const Json &params, const char *key, const char *fallback)
{
    if (params.is_object()) {
        const auto it = params.find(key);
        if (it != params.end() && it->is_string())
            return it->get<std::string>();
    }
    return fallback;
}

Json completionsFor(const Json &params, const AgentDocuments &documents)
{
    Json position = {{"line", 0}, {"character", 0}};
    if (params.is_object() && params.contains("position") && params["position"].is_object())
        position = params["position"];
    static int counter = 0;
    Json completion = {
        {"insertText", "// completion from the stand-in agent"},
        {"modelId", "stand-in"},
        {"id", "stand-in-" + std::to_string(++counter)},
        {"range", {{"start", position}, {"end", position}}},
    };
    // A request without a "uri" is not refused as unopened, so the document may be missing here
    // and the prompt is then empty.
    const std::string prompt = documents.text(textParam(params, "uri", "")).value_or(std::string());
    return {{"prompt", prompt}, {"completions", Json::array({completion})}};
}

} // namespace

std::optional<Json> defaultResult(const std::string &method, const Json &params, const AgentDocuments &documents)
{
    if (method == "initialize")
        return Json{{"capabilities", Json::object()}, {"serverInfo", {{"name", "stand-in agent"}, {"version", "1.0.0"}}}};
    // A null result is still a result: the optional holds a value, so the reply carries "result":
    // null and not an error.
    if (method == "shutdown")
        return Json(nullptr);
    if (method == "ferrowin/authentication")
        return Json{{"authenticated", true}};
    if (method == "ferrowin/pkce-oauth")
        return Json{{"username", textParam(params, "user", "stand-in-user")},
                    {"token", "stand-in-token"},
                    {"refreshToken", "stand-in-refresh-token"}};
    if (method == "ferrowin/logout")
        return Json{{"result", true}};
    // No version to announce: the installed one is the newest.
    if (method == "ferrowin/check_update")
        return Json{{"result", false}};
    // expiresAt is in milliseconds: 15 * 60 * 1000 puts it 900000 ms after this call.
    if (method == "ferrowin/oauth-device-code")
        return Json{{"deviceCode", "stand-in-device-code"},
                    {"userCode", "STND-1234"},
                    {"verificationUri", "https://localhost/device"},
                    {"expiresAt", QDateTime::currentMSecsSinceEpoch() + 15 * 60 * 1000},
                    {"intervalMs", 2000}};
    if (method == "ferrowin/oauth-device-token")
        return Json{{"accessToken", "stand-in-access-token"}, {"username", "stand-in-user"}};
    if (method == "ferrowin/set-runtime-endpoint")
        return Json{{"endpoint", textParam(params, "endpoint", "")}};
    if (method == "ferrowin/stream-completions")
        return completionsFor(params, documents);
    return std::nullopt;
}
