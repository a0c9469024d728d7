#pragma once

// What the benchmarks of the agent service share: the stand-in agent placed in a bundle as the
// product finds it, its script, the completion request the agent controller's benchmark sends,
// the bare way of sending it, and the latency figures. Needs STAND_IN_AGENT_PATH.

#include <LspService/LanguageServer/OxProcessChannel.h>
#include <LspService/LanguageServer/OxServerConnection.h>
#include <LspService/LspService.h>
#include <LspService/OxAgentRequest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace AgentBenchmark {

using Clock = std::chrono::steady_clock;

inline double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Processor time of this process (every thread), in microseconds.
inline double processMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The environment that points the stand-in agent at the script, written into the scratch folder;
// the agent's log is off.
inline QProcessEnvironment agentEnvironment(const QTemporaryDir &scratch, const QString &scriptName, const QByteArray &script)
{
    const QString path = scratch.filePath(scriptName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(script) < 0)
        throw std::runtime_error("cannot write the agent's script");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("STAND_IN_AGENT_SCRIPT"), path);
    environment.remove(QStringLiteral("STAND_IN_AGENT_LOG"));
    return environment;
}

inline QCoro::Task<QProcessEnvironment> ready(QProcessEnvironment environment)
{
    co_return environment;
}

// A controller's options: the stand-in agent in a bundle whose resources hold it under the agent's
// name, started with the environment at once, no open documents, no health check.
inline LspServiceOptions controllerOptions(const QTemporaryDir &scratch, QProcessEnvironment environment)
{
    const Platform::Bundle bundle(scratch.filePath(QStringLiteral("Bench.app")));
    QDir().mkpath(bundle.resourcesPath());
    const QString agent = QDir(bundle.resourcesPath()).filePath(AgentLocation::executableName(AgentLocation::machineName()));
    if (!QFileInfo::exists(agent) && !QFile::link(QStringLiteral(STAND_IN_AGENT_PATH), agent))
        throw std::runtime_error("cannot place the agent");
    LspServiceOptions options;
    options.location = AgentLocation(bundle);
    options.environment = [environment] { return ready(environment); };
    options.openDocuments = [] { return QList<QUrl>(); };
    options.healthCheckPeriod = std::chrono::hours(1);
    return options;
}

inline CompletionRequest completionRequest()
{
    CompletionRequest request;
    request.uri = QStringLiteral("file:///work/project/main.swift");
    request.eol = 1;
    request.indentSize = 4;
    request.insertSpaces = true;
    request.position = Position{0, 8};
    return request;
}

// A turn of the bare way: the completion request sent as the server connection's typed request,
// round trips one at a time, to a fresh agent; starting and ending it is not timed. The host's
// processor time of the round trips is added to processorTime when one is given.
inline QCoro::Task<void> bareCompletionTurn(benchmark::State &state, QProcessEnvironment environment, int roundTrips, std::vector<double> &latencies,
                                            double *processorTime = nullptr)
{
    const ClientRequest request = OxCompletions{completionRequest()}.request();
    state.PauseTiming();
    {
        LaunchParameters launch{QStringLiteral(STAND_IN_AGENT_PATH), {}, std::move(environment), std::nullopt};
        const AgentProcessChannel agent = co_await oxProcessChannel(std::move(launch), {});
        const std::shared_ptr<OxServerConnection> connection = OxServerConnection::create(agent.channel);
        state.ResumeTiming();
        const double processorStart = processMicroseconds();
        for (int index = 0; index < roundTrips; ++index) {
            const Clock::time_point start = Clock::now();
            benchmark::DoNotOptimize(co_await connection->sendRequest<CompletionsResponse>(request));
            latencies.push_back(microsecondsSince(start));
        }
        if (processorTime)
            *processorTime += processMicroseconds() - processorStart;
        state.PauseTiming();
    }
    state.ResumeTiming();
}

} // namespace AgentBenchmark
