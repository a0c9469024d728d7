// A completion through the agent controller against the same request sent bare on a server
// connection, both to the stand-in agent as a real child process. The controller's way is what
// the suggestion service pays per completion: the cancellation of the previous request, the
// request, and the typed answer. The bare way is the connection's typed request of the same
// bytes. The two take turns, a block of round trips each, with fresh agent processes every turn,
// so that both meet the same conditions of the machine; the figure is the ratio of the medians.

#include <LspService/LanguageServer/OxProcessChannel.h>
#include <LspService/LanguageServer/OxServerConnection.h>
#include <LspService/LspService.h>
#include <LspService/OxAgentRequest.h>
#include "../AgentProcessBenchmarkMain.h"


#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Round trips of one way before the other takes its turn.
constexpr int roundTripsPerTurn = 500;

QTemporaryDir *scratch = nullptr;

// The agent answers every completion request with one completion, at once.
QProcessEnvironment agentEnvironment()
{
    const QString script = scratch->filePath(QStringLiteral("completions.json"));
    QFile file(script);
    const QByteArray text = R"({"methods": {"ferrowin/stream-completions": {"result": {"prompt": "let x = ", "launguageId": "swift",
        "completions": [{"insertText": "1", "id": "c-1", "range": {"start": {"line": 0, "character": 8}, "end": {"line": 0, "character": 8}}}]}}}})";
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) < 0)
        throw std::runtime_error("cannot write the agent's script");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("STAND_IN_AGENT_SCRIPT"), script);
    environment.remove(QStringLiteral("STAND_IN_AGENT_LOG"));
    return environment;
}

CompletionRequest completionRequest()
{
    CompletionRequest request;
    request.uri = QStringLiteral("file:///work/project/main.swift");
    request.eol = 1;
    request.indentSize = 4;
    request.insertSpaces = true;
    request.position = Position{0, 8};
    return request;
}

QCoro::Task<QProcessEnvironment> ready(QProcessEnvironment environment)
{
    co_return environment;
}

// A bundle whose resources hold the stand-in agent under the agent's name.
Platform::Bundle agentBundle()
{
    const Platform::Bundle bundle(scratch->filePath(QStringLiteral("Bench.app")));
    QDir().mkpath(bundle.resourcesPath());
    const QString agent = QDir(bundle.resourcesPath()).filePath(AgentLocation::executableName(AgentLocation::machineName()));
    if (!QFileInfo::exists(agent) && !QFile::link(QStringLiteral(STAND_IN_AGENT_PATH), agent))
        throw std::runtime_error("cannot place the agent");
    return bundle;
}

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Processor time of this process (every thread), in microseconds.
double processMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QCoro::Task<void> controllerTurn(benchmark::State &state, std::vector<double> &latencies, double &processorTime)
{
    const CompletionRequest request = completionRequest();
    state.PauseTiming();
    {
        LspServiceOptions options;
        options.location = AgentLocation(agentBundle());
        options.environment = [environment = agentEnvironment()] { return ready(environment); };
        options.openDocuments = [] { return QList<QUrl>(); };
        options.healthCheckPeriod = std::chrono::hours(1);
        const std::shared_ptr<LspService> service = co_await LspService::create(std::move(options));
        state.ResumeTiming();
        const double processorStart = processMicroseconds();
        for (int index = 0; index < roundTripsPerTurn; ++index) {
            const Clock::time_point start = Clock::now();
            benchmark::DoNotOptimize(co_await service->getCompletions(request));
            latencies.push_back(microsecondsSince(start));
        }
        processorTime += processMicroseconds() - processorStart;
        state.PauseTiming();
    }
    state.ResumeTiming();
}

QCoro::Task<void> bareTurn(benchmark::State &state, std::vector<double> &latencies, double &processorTime)
{
    const ClientRequest request = OxCompletions{completionRequest()}.request();
    state.PauseTiming();
    {
        LaunchParameters launch{QStringLiteral(STAND_IN_AGENT_PATH), {}, agentEnvironment(), std::nullopt};
        const AgentProcessChannel agent = co_await oxProcessChannel(std::move(launch), {});
        const std::shared_ptr<OxServerConnection> connection = OxServerConnection::create(agent.channel);
        state.ResumeTiming();
        const double processorStart = processMicroseconds();
        for (int index = 0; index < roundTripsPerTurn; ++index) {
            const Clock::time_point start = Clock::now();
            benchmark::DoNotOptimize(co_await connection->sendRequest<CompletionsResponse>(request));
            latencies.push_back(microsecondsSince(start));
        }
        processorTime += processMicroseconds() - processorStart;
        state.PauseTiming();
    }
    state.ResumeTiming();
}

struct Figures
{
    std::vector<double> controller;
    std::vector<double> bare;
    double controllerProcessorTime = 0;
    double bareProcessorTime = 0;
};

QCoro::Task<void> turns(benchmark::State &state, Figures &figures)
{
    for (auto _ : state) {
        co_await controllerTurn(state, figures.controller, figures.controllerProcessorTime);
        co_await bareTurn(state, figures.bare, figures.bareProcessorTime);
    }
}

void BM_CompletionThroughController(benchmark::State &state)
{
    Figures figures;
    QCoro::waitFor(turns(state, figures));
    const double roundTrips = double(state.iterations() * roundTripsPerTurn);
    state.SetItemsProcessed(state.iterations() * roundTripsPerTurn);
    state.counters["controller_p50_us"] = median(figures.controller);
    state.counters["bare_p50_us"] = median(figures.bare);
    state.counters["ratio"] = median(figures.controller) / median(figures.bare);
    // The host's own processor time per round trip, all its threads: where the difference lies.
    state.counters["controller_cpu_us"] = figures.controllerProcessorTime / roundTrips;
    state.counters["bare_cpu_us"] = figures.bareProcessorTime / roundTrips;
}

} // namespace

// Figures of processes that share the machine vary from run to run: each is the median of three.
BENCHMARK(BM_CompletionThroughController)->UseRealTime()->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return runAgentProcessBenchmarks(argc, argv, scratch);
}
