#pragma once

#include "DocumentFiles.h"
#include "LspServiceTestAccess.h"

#include <LspService/DocumentManager.h>
#include <LspService/LspService.h>

#include <Support/AwaitHelpers.h>
#include <Support/CapturingLogSink.h>
#include <Support/StandInAgent/StandInAgent.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace TestSupport {

// A controller of the stand-in agent, placed in a bundle of the test's own as the build places
// it in the product's, with the open-document list it reads, a folder for documents and the log
// captured.
class AgentControllerFixture
{
public:
    AgentControllerFixture()
    {
        QDir().mkpath(bundle.resourcesPath());
        QFile::link(StandInAgent::executablePath(), agentPath());
    }

    // Where the controller finds the agent.
    QString agentPath() const { return QDir(bundle.resourcesPath()).filePath(AgentLocation::executableName(AgentLocation::machineName())); }

    using Json = StandInAgent::Json;

    // The health check's period when a test does not use it: never within a test.
    static constexpr std::chrono::milliseconds noHealthCheck = std::chrono::hours(1);

    // Starts the controller; the environment provider, when given, stands in for the agent's
    // environment (the stand-in's own by default).
    void startController(std::chrono::milliseconds healthCheckPeriod = noHealthCheck, LspServiceOptions::EnvironmentProvider environment = {})
    {
        documents = DocumentManager::create([this]() -> DocumentReporter & { return *service; });
        LspServiceOptions options;
        options.location = AgentLocation(bundle);
        options.environment = environment ? std::move(environment) : fixedEnvironment(agent.environment());
        options.openDocuments = [list = documents] { return list->getOpenedDocuments(); };
        options.healthCheckPeriod = healthCheckPeriod;
        service = await(LspService::create(std::move(options)));
    }

    // A provider that gives the environment at once.
    static LspServiceOptions::EnvironmentProvider fixedEnvironment(QProcessEnvironment environment)
    {
        return [environment] { return ready(environment); };
    }

    QUrl file(const QString &name, const QByteArray &content = "let x = 1\n") const { return TestSupport::writeDocument(folder, name, content); }

    static std::string uriOf(const QUrl &fileURL) { return "file://" + fileURL.path().toStdString(); }

    // The agent's received messages of the method, once it has had everything sent so far: it
    // takes messages in order, so its answer to a request sent now comes after all of them.
    std::vector<Json> received(const std::string &method) const
    {
        await(service->checkUpdate(false));
        return agent.receivedMessages(method);
    }

    // The messages of the lines logged at the level by the functions of the type (the
    // controller's by default), in order.
    QStringList logLines(Platform::OsLogType type, const QString &typeName = QStringLiteral("LspService")) const
    {
        QStringList lines;
        const QString function = QStringLiteral("function: ") + typeName + QStringLiteral("::");
        for (const CapturedLogEntry &entry : log->entries()) {
            if (entry.type == type && entry.message.contains(function))
                lines.append(entry.message.mid(entry.message.indexOf(QLatin1String(" message: ")) + 10));
        }
        return lines;
    }

    // The agent's process and the connection to it, as the controller has them now; absent only
    // before start-up.
    std::shared_ptr<ProcessChannel> agentProcess() const { return LspServiceTestAccess::process(*service); }
    std::shared_ptr<OxServerConnection> agentConnection() const { return LspServiceTestAccess::server(*service); }

    // Kills the agent; true once its link has seen the end.
    [[nodiscard]] bool killAgent() const
    {
        agentProcess()->kill();
        return waitUntil([this] { return agentConnection()->session()->channelClosed(); });
    }

    // Waits until a running agent other than the one given is in place.
    void waitForAgentReplacing(const std::shared_ptr<ProcessChannel> &old) const
    {
        waitUntil([&] { return agentProcess() != old && agentProcess()->isRunning(); });
    }

    // Kills the agent and waits until the health check has put a running one in its place.
    void killAgentAndAwaitNewOne() const
    {
        const std::shared_ptr<ProcessChannel> killed = agentProcess();
        killed->kill();
        waitForAgentReplacing(killed);
    }

    ScopedLogCapture log;
    StandInAgent agent;
    QTemporaryDir folder;
    QTemporaryDir bundleFolder;
    Platform::Bundle bundle{bundleFolder.filePath(QStringLiteral("Test.app"))};
    std::shared_ptr<DocumentManager> documents;
    std::shared_ptr<LspService> service;

private:
    static QCoro::Task<QProcessEnvironment> ready(QProcessEnvironment environment) { co_return environment; }
};

} // namespace TestSupport
