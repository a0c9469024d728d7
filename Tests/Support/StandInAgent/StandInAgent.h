#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <vector>

namespace TestSupport {

// A test's handle on the stand-in agent: a private folder with its script and the log of the
// messages it received. Every agent started with environment() follows the script in force at
// its start and appends to the same log.
class StandInAgent
{
public:
    using Json = nlohmann::ordered_json;

    StandInAgent();

    static QString executablePath();

    // Replaces the script (README.md); agents started afterwards follow it.
    void setScript(const Json &script);
    // The calling process's environment plus the variables that point the agent at the script
    // and the log.
    QProcessEnvironment environment() const;

    QString scriptPath() const;
    QString logPath() const;

    // Every message received so far, oldest first; a body that is not JSON reads as a JSON
    // string of its text.
    std::vector<Json> receivedMessages() const;
    // The messages received so far whose "method" is the given one.
    std::vector<Json> receivedMessages(const std::string &method) const;
    // Runs the event loop until `count` messages of the method have arrived; false (and a test
    // failure) after the time-out.
    bool waitForReceived(const std::string &method, size_t count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    QTemporaryDir folder_;
};

} // namespace TestSupport
