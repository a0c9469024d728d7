/*
 * Reads one JSON object of the script into an AgentBehaviour, where an absent key leaves the field
 * at its default.
 */
#include "AgentBehaviour.h"

namespace {

// A missing key gives an empty array, which ScriptedAgent::act takes as nothing to write.
QByteArray bytesOf(const nlohmann::ordered_json &json, const char *key)
{
    const auto it = json.find(key);
    return it == json.end() ? QByteArray() : QByteArray::fromStdString(it->get<std::string>());
}

} // namespace

AgentBehaviour AgentBehaviour::fromJson(const nlohmann::ordered_json &json)
{
    AgentBehaviour behaviour;
    if (const auto it = json.find("notifications"); it != json.end())
        behaviour.notifications = it->get<std::vector<nlohmann::ordered_json>>();
    behaviour.standardError = bytesOf(json, "stderr");
    behaviour.rawOutput = bytesOf(json, "rawOutput");
    behaviour.stopReading = json.value("stopReading", false);
    behaviour.delayMs = json.value("delayMs", 0);
    // Kept as an optional, because 0 is a real exit code and absence means going on to the answer.
    if (const auto it = json.find("exitCode"); it != json.end())
        behaviour.exitCode = it->get<int>();
    behaviour.noAnswer = json.value("noAnswer", false);
    // A present "result" answers with it, null included.
    if (const auto it = json.find("result"); it != json.end())
        behaviour.result = *it;
    if (const auto it = json.find("error"); it != json.end())
        behaviour.error = *it;
    return behaviour;
}
