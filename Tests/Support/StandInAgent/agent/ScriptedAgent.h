#pragma once

#include "AgentDocuments.h"
#include "AgentScript.h"

#include <LspService/LanguageServer/MessageFramer.h>

#include <QFile>
#include <QObject>
#include <QSocketNotifier>

#include <map>
#include <string>

// The agent's side of the link: reads framed messages on standard input, logs each one, and
// acts as the script says (README.md).
class ScriptedAgent : public QObject
{
public:
    ScriptedAgent(AgentScript script, const QString &logPath);

    // Runs the script's start-up behaviour and starts reading standard input; in echo mode it
    // reads until the input ends and never returns.
    void start();

private:
    void readInput();
    // Leaves standard input unread from now on; a host that goes on writing fills the pipe.
    void stopReading();
    void handle(const QByteArray &body);
    // Answers a request with the script's result for its method, else with its params, read
    // from its text as it stands.
    void echo(const QByteArray &body);
    void sendParseError();
    // Answers a request that is still waiting for its answer with the error -32800.
    void cancel(const nlohmann::ordered_json &params);
    void act(const AgentBehaviour &behaviour, const nlohmann::ordered_json &message);
    void conclude(const AgentBehaviour &behaviour, const nlohmann::ordered_json &message);
    void answer(const nlohmann::ordered_json &message, const AgentBehaviour *behaviour);
    void log(const QByteArray &body);

    void send(const nlohmann::ordered_json &message);
    void writeRaw(const QByteArray &bytes);
    void flush();
    [[noreturn]] void exitNow(int code);

    AgentScript script_;
    QFile log_;
    MessageFramer framer_;
    QSocketNotifier input_;
    QByteArray output_;
    std::map<std::string, size_t> calls_;
    AgentDocuments documents_;
    // The requests not answered yet, by their id's JSON text.
    std::map<std::string, nlohmann::ordered_json> unanswered_;
    bool readingStopped_ = false;
    bool shutdownReceived_ = false;
};
