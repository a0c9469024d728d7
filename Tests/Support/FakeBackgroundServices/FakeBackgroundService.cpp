#include "FakeBackgroundService.h"

#include <Support/ProcessProbes.h>

#include <Logger/ProductConfiguration.h>

#include <QFile>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace TestSupport {

FakeBackgroundService::FakeBackgroundService(Role role) : role_(role)
{
    if (!folder_.isValid())
        ADD_FAILURE() << "cannot create a folder for the fake service";
    setScript(Json::object());
}

FakeBackgroundService::~FakeBackgroundService()
{
    kill();
}

QString FakeBackgroundService::bridgeName()
{
    return bundleIdentifier(QStringLiteral(".CommunicationBridge"));
}

bool FakeBackgroundService::start(QProcessEnvironment environment, std::optional<uint> userId)
{
    environment.insert(QStringLiteral("FAKE_SERVICE_SCRIPT"), folder_.filePath(QStringLiteral("script.json")));
    environment.insert(QStringLiteral("FAKE_SERVICE_LOG"), folder_.filePath(QStringLiteral("received.jsonl")));
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (userId) {
        // The other user must reach the script and the log.
        QFile::setPermissions(folder_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                  | QFileDevice::WriteOther | QFileDevice::ExeOther);
        QFile::setPermissions(folder_.filePath(QStringLiteral("script.json")), QFileDevice::ReadOwner | QFileDevice::ReadOther);
        process_.setChildProcessModifier([user = *userId] {
            if (::setgid(user) != 0 || ::setuid(user) != 0)
                ::_exit(126);
        });
    }
    const QStringList arguments = role_ == Role::bridge ? QStringList{QStringLiteral("--bridge"), bridgeName()}
                                                        : QStringList{QStringLiteral("--extension-service")};
    process_.start(QStringLiteral(FAKE_BACKGROUND_SERVICE_PATH), arguments);
    uniqueName_ = QString::fromUtf8(firstOutputLine(process_));
    if (uniqueName_.isEmpty()) {
        ADD_FAILURE() << "the fake service did not come up on the bus";
        return false;
    }
    return true;
}

void FakeBackgroundService::setScript(const Json &script)
{
    // Written aside and renamed into place, so the fake never reads half a script.
    QSaveFile file(folder_.filePath(QStringLiteral("script.json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::fromStdString(script.dump(2))) < 0 || !file.commit())
        ADD_FAILURE() << "cannot write the fake's script";
}

std::vector<FakeBackgroundService::Json> FakeBackgroundService::receivedCalls(const std::string &method) const
{
    std::vector<Json> calls;
    QFile file(folder_.filePath(QStringLiteral("received.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    QList<QByteArray> lines = file.readAll().split('\n');
    lines.removeLast();
    for (const QByteArray &line : lines) {
        Json call = Json::parse(line.begin(), line.end(), nullptr, false);
        if (call.is_object() && (method.empty() || call.value("method", std::string()) == method))
            calls.push_back(std::move(call));
    }
    return calls;
}

bool FakeBackgroundService::waitForReceived(const std::string &method, size_t count, std::chrono::milliseconds timeout) const
{
    return waitUntil([&] { return receivedCalls(method).size() >= count; }, timeout);
}

void FakeBackgroundService::kill()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.kill();
    waitUntil([&] { return process_.state() == QProcess::NotRunning; });
}

} // namespace TestSupport
