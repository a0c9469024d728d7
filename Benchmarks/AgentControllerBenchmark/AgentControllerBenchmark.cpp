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
#include "../AgentBenchmarkSupport.h"
#include "../AgentProcessBenchmarkMain.h"


#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using namespace AgentBenchmark;

// Round trips of one way before the other takes its turn.
constexpr int roundTripsPerTurn = 500;

QTemporaryDir *scratch = nullptr;

// The agent answers every completion request with one completion, at once.
QProcessEnvironment agentEnvironment()
{
    return AgentBenchmark::agentEnvironment(*scratch, QStringLiteral("completions.json"), R"({"methods": {"ferrowin/stream-completions": {"result": {"prompt": "let x = ", "launguageId": "swift",
        "completions": [{"insertText": "1", "id": "c-1", "range": {"start": {"line": 0, "character": 8}, "end": {"line": 0, "character": 8}}}]}}}})");
}

QCoro::Task<void> controllerTurn(benchmark::State &state, std::vector<double> &latencies, double &processorTime)
{
    const CompletionRequest request = completionRequest();
    state.PauseTiming();
    {
        const std::shared_ptr<LspService> service = co_await LspService::create(controllerOptions(*scratch, agentEnvironment()));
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
        co_await bareCompletionTurn(state, agentEnvironment(), roundTripsPerTurn, figures.bare, &figures.bareProcessorTime);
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
    // The host's own processor time per round trip, all its threads: where a difference lies.
    state.counters["controller_cpu_us"] = figures.controllerProcessorTime / roundTrips;
    state.counters["bare_cpu_us"] = figures.bareProcessorTime / roundTrips;
}

} // namespace

// Figures of processes that share the machine vary from run to run: each is the median of nine
// repetitions, whose ratios spread by about 0.1 on this machine's processors of unequal speed.
BENCHMARK(BM_CompletionThroughController)->UseRealTime()->Iterations(20)->Repetitions(9)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return runAgentProcessBenchmarks(argc, argv, scratch);
}
