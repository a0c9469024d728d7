// The agent link over a real child process: the server connection against the stand-in agent in
// echo mode, one request at a time (latency) and with requests in flight (throughput). The
// reference is the pipe floor: the same framed request echoed by `cat`, written and read with
// blocking calls and no event loop. Two breakdowns: the stand-in agent answering a client that
// only writes and reads (the agent's share), and the framed process channel over `cat` (the
// transport under the session, without JSON-RPC). The latencies of the four are taken in turns,
// a block of round trips each, so that all of them meet the same conditions of the machine.
//
// vscode-jsonrpc drives the same workload against the same agent from Node (jsonrpcReference.mjs);
// scripts/bench.sh runs both and prints the ratios (agentLinkSummary.py).

#include <LspService/LanguageServer/FramedDataChannel.h>
#include <LspService/LanguageServer/MessageFramer.h>
#include <LspService/LanguageServer/OxProcessChannel.h>
#include <LspService/LanguageServer/OxServerConnection.h>
#include "../AgentBenchmarkSupport.h"
#include "../AgentProcessBenchmarkMain.h"
#include "../BlockingPeer.h"


#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using namespace AgentBenchmark;

// About 130 bytes on the wire: the agent's own update check with small params.
const nlohmann::json checkParams{{"pluginVersion", "1.4.0"}, {"ideVersion", "15.2"}, {"force", false}};
const QString checkMethod = QStringLiteral("ferrowin/check_update");
const QByteArray checkRequest = R"({"jsonrpc":"2.0","id":1000,"method":"ferrowin/check_update","params":)"
                                 + QByteArray::fromStdString(checkParams.dump()) + '}';

// Requests per benchmark iteration when several are in flight.
constexpr int requestsPerIteration = 4096;

QTemporaryDir *scratch = nullptr;

// Runs the event loop until the task has ended.
void runToEnd(QCoro::Task<void> task)
{
    QCoro::waitFor(std::move(task));
}

template<typename T>
T resultOf(QCoro::Task<T> task)
{
    std::optional<T> result;
    runToEnd([](QCoro::Task<T> task, std::optional<T> &result) -> QCoro::Task<void> { result = co_await std::move(task); }(std::move(task), result));
    return std::move(*result);
}

LaunchParameters echoAgent()
{
    const QString script = scratch->filePath(QStringLiteral("echo.json"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(R"({"echo": true})") < 0)
        throw std::runtime_error("cannot write the agent's script");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("STAND_IN_AGENT_SCRIPT"), script);
    environment.remove(QStringLiteral("STAND_IN_AGENT_LOG"));
    return {QStringLiteral(STAND_IN_AGENT_PATH), {}, environment, std::nullopt};
}

// Counters <prefix>p50_us and <prefix>p99_us.
void reportLatencies(benchmark::State &state, const std::string &prefix, std::vector<double> &microseconds)
{
    if (microseconds.empty())
        return;
    std::sort(microseconds.begin(), microseconds.end());
    const auto at = [&](double quantile) { return microseconds[size_t(quantile * double(microseconds.size() - 1))]; };
    state.counters[prefix + "p50_us"] = at(0.50);
    state.counters[prefix + "p99_us"] = at(0.99);
}

// --- The server connection against the stand-in agent ------------------------------------------

// One of the requesters that together keep a number of requests in flight.
QCoro::Task<void> requester(std::shared_ptr<OxServerConnection> connection, int &remaining)
{
    const ClientRequest request = ClientRequest::custom(checkMethod, checkParams);
    while (remaining > 0) {
        --remaining;
        benchmark::DoNotOptimize(co_await connection->sendRequest<nlohmann::json>(request));
    }
}

QCoro::Task<void> pipelinedRequests(benchmark::State &state, std::shared_ptr<OxServerConnection> connection, int inFlight)
{
    std::vector<QCoro::Task<void>> requesters;
    for (auto _ : state) {
        int remaining = requestsPerIteration;
        for (int index = 0; index < inFlight; ++index)
            requesters.push_back(requester(connection, remaining));
        for (QCoro::Task<void> &running : requesters)
            co_await std::move(running);
        requesters.clear();
    }
}

void BM_ConnectionToStandInAgent(benchmark::State &state)
{
    const AgentProcessChannel agent = resultOf(oxProcessChannel(echoAgent(), {}));
    const std::shared_ptr<OxServerConnection> connection = OxServerConnection::create(agent.channel);
    runToEnd(pipelinedRequests(state, connection, int(state.range(0))));
    state.SetItemsProcessed(state.iterations() * requestsPerIteration);
}

// --- The floors: blocking writes and reads, no event loop ---------------------------------------

// A window of messages in flight: one more goes out for every answer that comes back.
void runFloor(benchmark::State &state, BlockingPeer &peer)
{
    const int inFlight = int(state.range(0));
    const QByteArray framed = MessageFramer::frame(checkRequest);
    for (auto _ : state) {
        for (int index = 0; index < inFlight; ++index)
            peer.write(framed);
        for (int index = 0; index < requestsPerIteration; ++index) {
            peer.readMessage();
            if (index + inFlight < requestsPerIteration)
                peer.write(framed);
        }
    }
    state.SetItemsProcessed(state.iterations() * requestsPerIteration);
}

std::vector<char *> environmentOf(const LaunchParameters &launch, std::vector<std::string> &storage)
{
    for (const QString &variable : launch.environment->toStringList())
        storage.push_back(variable.toStdString());
    std::vector<char *> environment;
    for (std::string &variable : storage)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    return environment;
}

// The pipe floor: the framed request echoed by cat.
void BM_PipeFloorThroughCat(benchmark::State &state)
{
    BlockingPeer cat("/bin/cat", environ);
    runFloor(state, cat);
}

// The agent's share: the same request answered by the stand-in agent, to a client that only
// writes and reads.
void BM_BlockingClientOfStandInAgent(benchmark::State &state)
{
    std::vector<std::string> storage;
    std::vector<char *> environment = environmentOf(echoAgent(), storage);
    BlockingPeer peer(STAND_IN_AGENT_PATH, environment.data());
    runFloor(state, peer);
}

// --- One request at a time: the four ways in turns ----------------------------------------------
//
// Where the scheduler places a pair of processes (both on one processor, or each on its own) stays
// for the pair's life and moves the floor's latency by up to half. Every turn therefore starts its
// processes afresh, so that each way's figure pools many placements instead of one per run. Only
// the processes of the way whose turn it is run: the others' pipes are not in the event loop's
// poll.

// Round trips of one way before the next way takes its turn.
constexpr int roundTripsPerTurn = 500;

// The latencies of each way, and the host's processor time of the floor, the transport and the
// link (all its threads, system calls included), which shows where a difference lies.
struct SequentialLatencies
{
    std::vector<double> floor;
    std::vector<double> agent;
    std::vector<double> transport;
    std::vector<double> link;
    double floorProcessorTime = 0;
    double transportProcessorTime = 0;
    double linkProcessorTime = 0;
};

void blockingTurn(benchmark::State &state, const char *program, char **environment, std::vector<double> &latencies, double *processorTime = nullptr)
{
    const QByteArray framed = MessageFramer::frame(checkRequest);
    state.PauseTiming();
    std::optional<BlockingPeer> peer(std::in_place, program, environment);
    state.ResumeTiming();
    const double processorStart = processMicroseconds();
    for (int index = 0; index < roundTripsPerTurn; ++index) {
        const Clock::time_point start = Clock::now();
        peer->write(framed);
        peer->readMessage();
        latencies.push_back(microsecondsSince(start));
    }
    if (processorTime)
        *processorTime += processMicroseconds() - processorStart;
    state.PauseTiming();
    peer.reset();
    state.ResumeTiming();
}

QCoro::Task<void> transportTurn(benchmark::State &state, std::vector<double> &latencies, double &processorTime)
{
    state.PauseTiming();
    {
        const AgentProcessChannel cat = co_await oxProcessChannel({QStringLiteral("/bin/cat"), {}, std::nullopt, std::nullopt}, {});
        const std::shared_ptr<FramedDataChannel> framed = FramedDataChannel::create(cat.channel);
        state.ResumeTiming();
        const double processorStart = processMicroseconds();
        for (int index = 0; index < roundTripsPerTurn; ++index) {
            const Clock::time_point start = Clock::now();
            co_await framed->write(checkRequest);
            benchmark::DoNotOptimize(co_await framed->incoming().next());
            latencies.push_back(microsecondsSince(start));
        }
        processorTime += processMicroseconds() - processorStart;
        state.PauseTiming();
    }
    state.ResumeTiming();
}

QCoro::Task<void> linkTurn(benchmark::State &state, std::vector<double> &latencies, double &processorTime)
{
    const ClientRequest request = ClientRequest::custom(checkMethod, checkParams);
    state.PauseTiming();
    {
        const AgentProcessChannel agent = co_await oxProcessChannel(echoAgent(), {});
        const std::shared_ptr<OxServerConnection> connection = OxServerConnection::create(agent.channel);
        state.ResumeTiming();
        const double processorStart = processMicroseconds();
        for (int index = 0; index < roundTripsPerTurn; ++index) {
            const Clock::time_point start = Clock::now();
            benchmark::DoNotOptimize(co_await connection->sendRequest<nlohmann::json>(request));
            latencies.push_back(microsecondsSince(start));
        }
        processorTime += processMicroseconds() - processorStart;
        state.PauseTiming();
    }
    state.ResumeTiming();
}

// One benchmark iteration is a turn of each way; the link's round trips are the items. Starting
// and ending the processes is not timed.
QCoro::Task<void> sequentialTurns(benchmark::State &state, SequentialLatencies &latencies)
{
    std::vector<std::string> storage;
    std::vector<char *> agentEnvironment = environmentOf(echoAgent(), storage);
    for (auto _ : state) {
        blockingTurn(state, "/bin/cat", environ, latencies.floor, &latencies.floorProcessorTime);
        blockingTurn(state, STAND_IN_AGENT_PATH, agentEnvironment.data(), latencies.agent);
        co_await transportTurn(state, latencies.transport, latencies.transportProcessorTime);
        co_await linkTurn(state, latencies.link, latencies.linkProcessorTime);
    }
}

void BM_SequentialRoundTrips(benchmark::State &state)
{
    SequentialLatencies latencies;
    runToEnd(sequentialTurns(state, latencies));
    state.SetItemsProcessed(state.iterations() * roundTripsPerTurn);
    reportLatencies(state, "", latencies.link);
    reportLatencies(state, "floor_", latencies.floor);
    reportLatencies(state, "agent_", latencies.agent);
    reportLatencies(state, "transport_", latencies.transport);
    const double roundTrips = double(state.iterations() * roundTripsPerTurn);
    state.counters["floor_cpu_us"] = latencies.floorProcessorTime / roundTrips;
    state.counters["transport_cpu_us"] = latencies.transportProcessorTime / roundTrips;
    state.counters["cpu_us"] = latencies.linkProcessorTime / roundTrips;
}

} // namespace

// Figures of processes that share the machine vary from run to run: each is the median of three.
// Whether the scheduler keeps the host and its peer on one processor or two, and on which of
// processors of unequal speed, changes from repetition to repetition, so the figures that the
// goals compare take nine. The sequential latencies: a median of three pinned to two processors
// ranged from 1.37 to 1.53 times the floor between runs (nine: 1.33 to 1.44); a repetition takes
// a quarter of a second. The link with requests in flight: each repetition has an agent of its
// own, and the figure of one ranged from 106 000 to 164 000 round trips/s with 16 in flight in
// one run (vscode-jsonrpc's reference also takes the median of nine runs, each with its agent).
BENCHMARK(BM_SequentialRoundTrips)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PipeFloorThroughCat)->Arg(16)->Arg(256)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_BlockingClientOfStandInAgent)->Arg(16)->Arg(256)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ConnectionToStandInAgent)->Arg(16)->Arg(256)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return runAgentProcessBenchmarks(argc, argv, scratch);
}
