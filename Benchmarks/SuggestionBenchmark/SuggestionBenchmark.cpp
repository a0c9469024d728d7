// The suggestion service's getSuggestions for a document of 100 lines and one of 10 000 lines
// (about 400 KB), against the stand-in agent as a real child process, with two references taken
// in the same run:
// - the bare completion request: the server connection's typed request of the agent controller's
//   benchmark, the reference of the small document;
// - the pipe floor: the bytes that one call for the large document writes to the agent (its
//   change report, the cancellation and the completion request, framed) sent through `cat` and
//   read back, the reference of the large document.
// The agent runs in echo mode with a scripted completion answer, so that it does not parse the
// document: its share stays close to a pipe's, and the figures are the product's path. The four
// ways take turns with fresh processes, a block of calls each, and the figures are the medians.

#include <LspService/DocumentUri.h>
#include <LspService/LanguageServer/CancelParams.h>
#include <LspService/LanguageServer/DidChangeTextDocumentParams.h>
#include <LspService/LanguageServer/JSONRPCCoding.h>
#include <LspService/LanguageServer/MessageFramer.h>
#include <LspService/LanguageServer/OxProcessChannel.h>
#include <LspService/LanguageServer/OxServerConnection.h>
#include <LspService/LspService.h>
#include <LspService/OxAgentRequest.h>
#include <SuggestionProvider/SuggestionService.h>
#include "../AgentBenchmarkSupport.h"
#include "../AgentProcessBenchmarkMain.h"
#include "../BlockingPeer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

extern char **environ;

namespace {

using namespace AgentBenchmark;

QTemporaryDir *scratch = nullptr;

// The line the cursor stands on, after "    let ", where the agent's completion goes.
constexpr qint64 cursorLine = 1;
constexpr qint64 cursorCharacter = 8;

// Echo mode, with the one completion as the answer to every completion request.
QProcessEnvironment agentEnvironment()
{
    return AgentBenchmark::agentEnvironment(*scratch, QStringLiteral("suggestions.json"), R"({"echo": true, "methods": {"ferrowin/stream-completions": {"result": {"prompt": "", "launguageId": "swift",
        "completions": [{"insertText": "value = 1", "id": "c-1", "range": {"start": {"line": 1, "character": 8}, "end": {"line": 1, "character": 8}}}]}}}})");
}

// A Swift document of the given number of lines, about 40 bytes each.
SuggestionRequest documentOf(int lineCount)
{
    QStringList lines;
    lines.reserve(lineCount);
    for (int index = 0; index < lineCount; ++index)
        lines.append(QStringLiteral("    let value%1 = compute(%1) + offset\n").arg(index, 5, 10, QLatin1Char('0')));
    const QString content = lines.join(QString());
    const QUrl fileURL = QUrl::fromLocalFile(QStringLiteral("/work/project/Sources/main.swift"));
    const Position cursor{cursorLine, cursorCharacter};
    return SuggestionRequest(fileURL, QStringLiteral("Sources/main.swift"), content, content, lines, cursor, 0, 4, 4, false, {});
}

// The completion request for the document, as the service sends it.
CompletionRequest completionOf(const SuggestionRequest &document)
{
    CompletionRequest request = completionRequest();
    request.uri = documentUri(document.fileURL);
    request.position = document.cursorPosition;
    request.extOptions = CompletionExtOptions{false, std::nullopt, std::nullopt};
    return request;
}

// What one getSuggestions call writes to the agent, framed: the change report of the whole
// document, the cancellation of the previous completion and the completion request.
QByteArray bytesOfOneCall(const SuggestionRequest &document)
{
    const qsizetype lastLineEnd = document.lines.last().size() - 1;
    const TextDocumentContentChangeEvent change{CursorRange(Position{0, 0}, Position{document.lines.size() - 1, lastLineEnd}),
                                                document.content.size(), document.content};
    const DidChangeTextDocumentParams changed{{documentUri(document.fileURL), 1000}, {change}};
    return MessageFramer::frame(JSONRPCCoding::encodeNotification(QStringLiteral("textDocument/didChange"), changed))
           + MessageFramer::frame(JSONRPCCoding::encodeNotification(QStringLiteral("$/cancelRequest"), CancelParams{JSONId(qint64(1000))}))
           + MessageFramer::frame(JSONRPCCoding::encodeRequest(1001, QStringLiteral("ferrowin/stream-completions"), completionOf(document)));
}

// The host's processor time and the page faults of its fresh memory, all its threads.
struct HostCost
{
    double processorMicroseconds = 0;
    double minorFaults = 0;
};

double minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt);
}

struct Latencies
{
    std::vector<double> smallDocument;
    std::vector<double> bareRequest;
    std::vector<double> largeDocument;
    std::vector<double> pipeFloor;
    HostCost largeDocumentCost;
};

struct Documents
{
    SuggestionRequest small = documentOf(100);
    SuggestionRequest large = documentOf(10000);
    QByteArray largeCallBytes = bytesOfOneCall(large);
};

// Calls of one way before the next takes its turn: about the same time for each way.
constexpr int smallCallsPerTurn = 500;
constexpr int largeCallsPerTurn = 40;

QCoro::Task<void> suggestionsTurn(benchmark::State &state, const SuggestionRequest &document, int calls, std::vector<double> &latencies,
                                  HostCost *cost = nullptr)
{
    const WorkspaceInfo workspace{QUrl::fromLocalFile(QStringLiteral("/work")), QUrl::fromLocalFile(QStringLiteral("/work/project"))};
    state.PauseTiming();
    {
        const std::shared_ptr<LspService> controller = co_await LspService::create(controllerOptions(*scratch, agentEnvironment()));
        SuggestionService service([&controller]() -> LspServiceProtpcol & { return *controller; });
        state.ResumeTiming();
        const double processorStart = processMicroseconds();
        const double faultsStart = minorFaults();
        for (int index = 0; index < calls; ++index) {
            const Clock::time_point start = Clock::now();
            const std::vector<CodeSuggestion> suggestions = co_await service.getSuggestions(document, workspace);
            latencies.push_back(microsecondsSince(start));
            if (suggestions.size() != 1)
                throw std::runtime_error("the call gave no suggestion");
        }
        if (cost) {
            cost->processorMicroseconds += processMicroseconds() - processorStart;
            cost->minorFaults += minorFaults() - faultsStart;
        }
        state.PauseTiming();
    }
    state.ResumeTiming();
}

void floorTurn(benchmark::State &state, const QByteArray &bytes, std::vector<double> &latencies)
{
    state.PauseTiming();
    {
        BlockingPeer cat("/bin/cat", environ);
        state.ResumeTiming();
        for (int index = 0; index < largeCallsPerTurn; ++index) {
            const Clock::time_point start = Clock::now();
            cat.echoThrough(bytes);
            latencies.push_back(microsecondsSince(start));
        }
        state.PauseTiming();
    }
    state.ResumeTiming();
}

QCoro::Task<void> turns(benchmark::State &state, const Documents &documents, Latencies &latencies)
{
    for (auto _ : state) {
        co_await suggestionsTurn(state, documents.small, smallCallsPerTurn, latencies.smallDocument);
        co_await bareCompletionTurn(state, agentEnvironment(), smallCallsPerTurn, latencies.bareRequest);
        co_await suggestionsTurn(state, documents.large, largeCallsPerTurn, latencies.largeDocument, &latencies.largeDocumentCost);
        floorTurn(state, documents.largeCallBytes, latencies.pipeFloor);
    }
}

void BM_SuggestionsAgainstReferences(benchmark::State &state)
{
    const Documents documents;
    Latencies latencies;
    QCoro::waitFor(turns(state, documents, latencies));
    state.counters["large_call_bytes"] = double(documents.largeCallBytes.size());
    state.counters["lines100_p50_us"] = median(latencies.smallDocument);
    state.counters["bare_p50_us"] = median(latencies.bareRequest);
    state.counters["lines100_ratio"] = median(latencies.smallDocument) / median(latencies.bareRequest);
    state.counters["lines10000_p50_us"] = median(latencies.largeDocument);
    state.counters["floor_p50_us"] = median(latencies.pipeFloor);
    state.counters["lines10000_ratio"] = median(latencies.largeDocument) / median(latencies.pipeFloor);
    // Where a large call's time goes: the host's own work and the fresh pages it touches.
    const double largeCalls = double(state.iterations() * largeCallsPerTurn);
    state.counters["lines10000_cpu_us"] = latencies.largeDocumentCost.processorMicroseconds / largeCalls;
    state.counters["lines10000_faults"] = latencies.largeDocumentCost.minorFaults / largeCalls;
}

} // namespace

// Figures of processes that share the machine vary from run to run: each is the median of three.
BENCHMARK(BM_SuggestionsAgainstReferences)->UseRealTime()->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return runAgentProcessBenchmarks(argc, argv, scratch);
}
