/*
 * Loads a JSON script into an echo flag, a start-up behaviour and a list of behaviours for each
 * method. Lookups then go by method name and call number, or in echo mode by the method's quoted
 * JSON text, which the scan of a message yields without decoding. Syntax errors and values of the
 * wrong kind both leave load() as a std::runtime_error naming the file.
 */
#include "AgentScript.h"

#include <QFile>

#include <algorithm>
#include <stdexcept>

AgentScript AgentScript::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the script " + path.toStdString());
    try {
        return fromJson(nlohmann::ordered_json::parse(file.readAll().toStdString()));
    } catch (const nlohmann::json::exception &error) {
        throw std::runtime_error("the script " + path.toStdString() + " is not valid: " + error.what());
    }
}

AgentScript AgentScript::fromJson(const nlohmann::ordered_json &json)
{
    AgentScript script;
    script.echo_ = json.value("echo", false);
    if (const auto it = json.find("startup"); it != json.end())
        script.startup_ = AgentBehaviour::fromJson(*it);
    if (const auto it = json.find("methods"); it != json.end()) {
        for (const auto &[method, value] : it->items()) {
            std::vector<AgentBehaviour> behaviours;
            if (value.is_array()) {
                for (const auto &entry : value)
                    behaviours.push_back(AgentBehaviour::fromJson(entry));
            } else {
                behaviours.push_back(AgentBehaviour::fromJson(value));
            }
            // A stored list must have at least one entry, because behaviourFor() takes size() - 1,
            // which would wrap round for an empty one.
            if (behaviours.empty())
                continue;
            // Copied out before the move below empties the list; only the first behaviour counts
            // here.
            if (behaviours.front().result)
                script.echoResults_[QByteArray::fromStdString(nlohmann::ordered_json(method).dump())] = QByteArray::fromStdString(behaviours.front().result->dump());
            script.methods_[method] = std::move(behaviours);
        }
    }
    return script;
}

const AgentBehaviour *AgentScript::behaviourFor(const std::string &method, size_t call) const
{
    const auto it = methods_.find(method);
    if (it == methods_.end())
        return nullptr;
    // With two entries, calls 0, 1, 2 and 3 get entries 0, 1, 1 and 1.
    return &it->second[std::min(call, it->second.size() - 1)];
}

const QByteArray *AgentScript::echoResult(QByteArrayView quotedMethod) const
{
    const auto it = echoResults_.find(quotedMethod.toByteArray());
    return it == echoResults_.end() ? nullptr : &it->second;
}
