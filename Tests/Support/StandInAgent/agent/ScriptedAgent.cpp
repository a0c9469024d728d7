/*
 * Runs the agent's message loop on standard input and output. Each read feeds the framer, and a
 * complete body is logged, parsed and recorded by handle(), then passed to act() for its side
 * effects and to conclude() for its answer, at once or from a timer. Echo mode answers from the
 * message's text instead. Output gathers in output_ until flush(), so a callback that runs outside
 * readInput() must flush for itself. unanswered_ holds the requests still owed an answer, which
 * keeps a cancelled one from being answered twice.
 */
#include "ScriptedAgent.h"

#include "DefaultAnswers.h"
#include "EchoRequest.h"

#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

using Json = nlohmann::ordered_json;

// A test writes bytes to the host through this notification, exactly as given.
constexpr const char *writeRawMethod = "stand-in/write-raw";
constexpr const char *cancelMethod = "$/cancelRequest";
// The Language Server Protocol's error code of a cancelled request.
constexpr int requestCancelled = -32800;

// A write may take only part of the data: if 60 of 100 bytes go out, the loop continues with the
// last 40.
void writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            std::_Exit(0); // the host is gone
        }
        data += written;
        size -= written;
    }
}

Json withVersion(Json message)
{
    if (!message.contains("jsonrpc"))
        message["jsonrpc"] = "2.0";
    return message;
}

} // namespace

ScriptedAgent::ScriptedAgent(AgentScript script, const QString &logPath)
    : script_(std::move(script)), log_(logPath), input_(STDIN_FILENO, QSocketNotifier::Read)
{
    // Unbuffered, so that a test polling the log sees a line as soon as it is written and none is
    // lost when _Exit() skips the destructors. An empty path means no log.
    if (!logPath.isEmpty() && !log_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        std::fprintf(stderr, "stand-in agent: cannot open the log %s\n", qPrintable(logPath));
        std::exit(3);
    }
    // Kept off until start(), so that no input is handled before the start-up behaviour.
    input_.setEnabled(false);
    connect(&input_, &QSocketNotifier::activated, this, &ScriptedAgent::readInput);
}

void ScriptedAgent::start()
{
    // The null message tells conclude() that there is nothing to answer.
    act(script_.startup(), Json());
    flush();
    if (script_.echo()) {
        // Nothing in echo mode waits for a timer: blocking reads answer without the event loop's
        // polling, as close to a plain pipe as a JSON-RPC peer gets.
        while (!readingStopped_)
            readInput();
    }
    input_.setEnabled(!readingStopped_);
}

void ScriptedAgent::stopReading()
{
    // The flag also ends the loops in start() and readInput(), so messages the framer already
    // holds stay unhandled; turning off the notifier alone would not do that.
    readingStopped_ = true;
    input_.setEnabled(false);
}

void ScriptedAgent::readInput()
{
    char buffer[256 * 1024];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    try {
        // Zero bytes mean the end of input, and the remaining read errors are treated alike. A
        // framing error thrown by finish() is caught below and exits with 2 instead of 0.
        if (count <= 0) {
            framer_.finish();
            exitNow(0);
        }
        framer_.append(QByteArrayView(buffer, count));
        // One read can bring several messages or part of one. The flag is tested each time because
        // handling a message can stop the reading.
        while (!readingStopped_) {
            const std::optional<QByteArray> body = framer_.takeMessage();
            if (!body)
                break;
            handle(*body);
        }
    } catch (const MessageFramingError &error) {
        std::fprintf(stderr, "stand-in agent: %s\n", error.what());
        exitNow(2);
    }
    flush();
}

void ScriptedAgent::handle(const QByteArray &body)
{
    // Logged first, so that a message that ends the agent or cannot be handled is in the log too.
    log(body);
    if (script_.echo()) {
        echo(body);
        return;
    }
    Json message;
    try {
        message = Json::parse(body.begin(), body.end());
    } catch (const Json::exception &) {
        sendParseError();
        return;
    }
    if (!message.is_object() || !message.contains("method") || !message["method"].is_string())
        return; // an answer to one of our requests: logged, nothing more

    const std::string method = message["method"].get<std::string>();
    try {
        if (method == writeRawMethod) {
            writeRaw(QByteArray::fromStdString(message.value("params", Json::object()).value("text", std::string())));
            return;
        }
        const Json params = message.value("params", Json());
        documents_.take(method, params);
        if (method == cancelMethod)
            cancel(params);
        // Recorded before act(), since conclude() answers only what it can remove from here. The
        // key is the JSON text, so the ids 1 and "1" stay apart.
        if (message.contains("id"))
            unanswered_.emplace(message["id"].dump(), message["id"]);
        if (method == "shutdown")
            shutdownReceived_ = true;
        const AgentBehaviour *behaviour = script_.behaviourFor(method, calls_[method]++);
        act(behaviour ? *behaviour : AgentBehaviour(), message);
    } catch (const Json::exception &error) {
        std::fprintf(stderr, "stand-in agent: cannot handle %s: %s\n", method.c_str(), error.what());
    }
}

void ScriptedAgent::echo(const QByteArray &body)
{
    const std::optional<EchoRequest> message = EchoRequest::scan(body);
    if (!message) {
        sendParseError();
    } else if (message->isRequest()) {
        const QByteArray *scripted = script_.echoResult(message->method());
        output_.append(MessageFramer::frame(scripted ? message->answer(*scripted) : message->answer()));
    } else if (message->isNotification() && message->method() == R"("exit")") {
        exitNow(0);
    }
}

void ScriptedAgent::sendParseError()
{
    send({{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", -32700}, {"message", "Parse error"}}}});
}

void ScriptedAgent::cancel(const Json &params)
{
    if (!params.is_object() || !params.contains("id"))
        return;
    const auto it = unanswered_.find(params["id"].dump());
    if (it == unanswered_.end())
        return;
    send({{"jsonrpc", "2.0"}, {"id", it->second}, {"error", {{"code", requestCancelled}, {"message", "Request cancelled"}}}});
    // Erased last, as the reply above reads the stored id. A delayed answer then finds no entry
    // and stays silent.
    unanswered_.erase(it);
}

void ScriptedAgent::act(const AgentBehaviour &behaviour, const Json &message)
{
    for (const Json &notification : behaviour.notifications)
        send(withVersion(notification));
    if (!behaviour.standardError.isEmpty())
        writeAll(STDERR_FILENO, behaviour.standardError.constData(), behaviour.standardError.size());
    if (!behaviour.rawOutput.isEmpty())
        writeRaw(behaviour.rawOutput);
    if (behaviour.stopReading)
        stopReading();
    if (behaviour.delayMs > 0) {
        // Both are copied, as the caller's objects may be gone when the timer fires. Other
        // messages are handled meanwhile, so a later request can be answered first.
        QTimer::singleShot(behaviour.delayMs, this, [this, behaviour, message] {
            conclude(behaviour, message);
            flush();
        });
        return;
    }
    conclude(behaviour, message);
}

// With noAnswer the request stays in unanswered_, so a later cancel still gets its error reply.
void ScriptedAgent::conclude(const AgentBehaviour &behaviour, const Json &message)
{
    if (behaviour.exitCode)
        exitNow(*behaviour.exitCode);
    if (!message.is_object())
        return; // the start-up behaviour answers nothing
    // As the protocol has it: "exit" ends the agent with 0 after "shutdown", with 1 before it.
    if (message["method"] == "exit")
        exitNow(shutdownReceived_ ? 0 : 1);
    // A request cancelled meanwhile has had its answer.
    if (message.contains("id") && !behaviour.noAnswer && unanswered_.erase(message["id"].dump()) > 0)
        answer(message, &behaviour);
}

void ScriptedAgent::answer(const Json &message, const AgentBehaviour *behaviour)
{
    Json reply = {{"jsonrpc", "2.0"}, {"id", message["id"]}};
    const std::string method = message["method"].get<std::string>();
    const Json params = message.value("params", Json());
    // The script's error wins over its result, and both win over the refusal and the default
    // answers.
    if (behaviour->error) {
        reply["error"] = *behaviour->error;
    } else if (behaviour->result) {
        reply["result"] = *behaviour->result;
    } else if (std::optional<Json> refusal = documents_.notOpenedError(method, params)) {
        reply["error"] = std::move(*refusal);
    } else if (std::optional<Json> result = defaultResult(method, params, documents_)) {
        reply["result"] = std::move(*result);
    } else {
        reply["error"] = {{"code", -32601}, {"message", "Method not found"}};
    }
    send(reply);
}

void ScriptedAgent::log(const QByteArray &body)
{
    if (!log_.isOpen())
        return;
    std::string line;
    try {
        // Parsing and dumping again puts the message on one line whatever its own line breaks, as
        // the log's reader splits at line feeds.
        line = Json::parse(body.begin(), body.end()).dump();
    } catch (const Json::exception &) {
        // Bytes that are not valid UTF-8 are replaced, as dump() would otherwise throw.
        line = Json(body.toStdString()).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    line += '\n';
    log_.write(line.data(), qint64(line.size()));
}

void ScriptedAgent::send(const Json &message)
{
    const std::string body = message.dump();
    output_.append(MessageFramer::frame(QByteArrayView(body.data(), qsizetype(body.size()))));
}

void ScriptedAgent::writeRaw(const QByteArray &bytes)
{
    // Goes out without a frame but through the same buffer, so it keeps its place among the framed
    // messages.
    output_.append(bytes);
}

void ScriptedAgent::flush()
{
    writeAll(STDOUT_FILENO, output_.constData(), output_.size());
    output_.truncate(0); // keeps the buffer for the next answers
}

void ScriptedAgent::exitNow(int code)
{
    // _Exit() ends the process with no return to the event loop, so output still waiting must go
    // out first.
    flush();
    std::_Exit(code);
}
