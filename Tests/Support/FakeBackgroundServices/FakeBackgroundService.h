#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <vector>

namespace TestSupport {

// A test's handle on a fake communication bridge or extension service (README.md): a real
// process on the session bus, with a private folder for its script and the log of the calls it
// received. Killed when the handle goes.
class FakeBackgroundService
{
public:
    using Json = nlohmann::json;
    enum class Role { bridge, extensionService };

    explicit FakeBackgroundService(Role role);
    ~FakeBackgroundService();
    FakeBackgroundService(const FakeBackgroundService &) = delete;
    FakeBackgroundService &operator=(const FakeBackgroundService &) = delete;

    // The name the fake bridge owns: this process's bundle identifier base + ".CommunicationBridge".
    static QString bridgeName();

    // Starts the fake and waits until it serves on the bus of the environment (its
    // DBUS_SESSION_BUS_ADDRESS), under the given user when one is given; false (and a test
    // failure) when it does not come up.
    bool start(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(), std::optional<uint> userId = std::nullopt);
    // Its unique bus name: the extension service's endpoint.
    QString uniqueName() const { return uniqueName_; }
    qint64 processId() const { return process_.processId(); }

    // Replaces the script; the fake follows it from its next call on.
    void setScript(const Json &script);
    // The calls received so far, oldest first, of one method or of all: {"method", "arguments",
    // "sender"}.
    std::vector<Json> receivedCalls(const std::string &method = {}) const;
    bool waitForReceived(const std::string &method, size_t count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // Ends the process at once, as a crash would, and waits until it is gone.
    void kill();

private:
    Role role_;
    QTemporaryDir folder_;
    QProcess process_;
    QString uniqueName_;
};

} // namespace TestSupport
