/*
 * Keeps an agent's script file and message log in one temporary folder and passes both paths to
 * the agent through environment variables. A test writes the script, starts the agent with that
 * environment, then reads the log back. Each query parses the log file afresh, and waiting for a
 * message repeats that query until enough entries match.
 */
#include "StandInAgent.h"

#include <Support/AwaitHelpers.h>

#include <QFile>

#include <gtest/gtest.h>

namespace TestSupport {

StandInAgent::StandInAgent()
{
    if (!folder_.isValid())
        ADD_FAILURE() << "cannot create a folder for the stand-in agent";
    // AgentScript::load throws on a file it cannot read, so an empty script is written at once; a
    // test that sets none then gets the agent's default answers.
    setScript(Json::object());
}

QString StandInAgent::executablePath()
{
    return QStringLiteral(STAND_IN_AGENT_PATH);
}

void StandInAgent::setScript(const Json &script)
{
    QFile file(scriptPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << scriptPath().toStdString();
    file.write(QByteArray::fromStdString(script.dump(2)));
}

QProcessEnvironment StandInAgent::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("STAND_IN_AGENT_SCRIPT"), scriptPath());
    environment.insert(QStringLiteral("STAND_IN_AGENT_LOG"), logPath());
    return environment;
}

QString StandInAgent::scriptPath() const
{
    return folder_.filePath(QStringLiteral("script.json"));
}

QString StandInAgent::logPath() const
{
    return folder_.filePath(QStringLiteral("received.jsonl"));
}

std::vector<StandInAgent::Json> StandInAgent::receivedMessages() const
{
    std::vector<Json> messages;
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    // Splitting "a\nb\n" gives "a", "b" and an empty piece. Even an empty file yields one piece,
    // so there is a last one to remove.
    QList<QByteArray> lines = file.readAll().split('\n');
    // The piece after the last line feed is a line still being written; a later call reads it.
    lines.removeLast();
    for (const QByteArray &line : lines) {
        const Json message = Json::parse(line.begin(), line.end(), nullptr, false);
        if (!message.is_discarded())
            messages.push_back(message);
    }
    return messages;
}

std::vector<StandInAgent::Json> StandInAgent::receivedMessages(const std::string &method) const
{
    std::vector<Json> matching;
    for (Json &message : receivedMessages()) {
        // The log also holds JSON strings for bodies that were not JSON, and value() throws on
        // anything but an object, so the kind is tested first.
        if (message.is_object() && message.value("method", std::string()) == method)
            matching.push_back(std::move(message));
    }
    return matching;
}

bool StandInAgent::waitForReceived(const std::string &method, size_t count, std::chrono::milliseconds timeout) const
{
    return waitUntil([&] { return receivedMessages(method).size() >= count; }, timeout);
}

} // namespace TestSupport
