#pragma once

#include "AgentBehaviour.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <map>
#include <string>
#include <vector>

// The script a test gives the stand-in agent (README.md describes the format).
class AgentScript
{
public:
    // Throws std::runtime_error when the file cannot be read or its content is not a script.
    static AgentScript load(const QString &path);
    static AgentScript fromJson(const nlohmann::ordered_json &json);

    bool echo() const { return echo_; }
    // In echo mode, the result that answers every request of the method: the JSON text of the
    // `result` of the method's first behaviour; none when it has none.
    const QByteArray *echoResult(QByteArrayView quotedMethod) const;
    const AgentBehaviour &startup() const { return startup_; }
    // The behaviour for the call-th message of a method (0-based): the list's entry, the last
    // one once the list is used up; none when the script does not name the method.
    const AgentBehaviour *behaviourFor(const std::string &method, size_t call) const;

private:
    bool echo_ = false;
    AgentBehaviour startup_;
    std::map<std::string, std::vector<AgentBehaviour>> methods_;
    // By the method's JSON text, quotes included, as echo mode finds it in a message.
    std::map<QByteArray, QByteArray> echoResults_;
};
