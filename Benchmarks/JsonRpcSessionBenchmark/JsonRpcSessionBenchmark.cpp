// The JSON-RPC session alone, over the in-memory channel with an agent that answers every
// request at once: the ceiling for the agent link over a real process. Log lines are formatted
// and kept in the in-memory list as in the product; the unified log is replaced by a sink that
// drops them, so the benchmark does not flood the journal. The reference in the same run is the
// bare channel: the same request bytes written and answered by the same agent, read back in
// order, with no session (no ids, responders, JSON coding, log lines or event-loop passes).

#include <LspService/LanguageServer/OxJSONRPCSession.h>
#include <Platform/OsLog.h>
#include <Support/AgentLinkSupport/InMemoryChannelPair.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class DiscardingSink : public Platform::OsLogSink
{
public:
    void write(Platform::OsLogType, const QString &, const QString &, const QString &) override {}
};

// 126 bytes on the wire with a one-digit id, about 130 with the ids of a run.
const nlohmann::json checkParams{{"pluginVersion", "1.4.0"}, {"ideVersion", "15.2"}, {"force", false}};
const QString checkMethod = QStringLiteral("ferrowin/check_update");

// Answers each request with a small result under its id, as soon as it is written.
void answerEveryRequest(const TestSupport::InMemoryChannelPair &agent)
{
    agent.setWriteObserver([agent](const QByteArray &message) {
        const qsizetype start = message.indexOf("\"id\":") + 5;
        const QByteArray id = message.mid(start, message.indexOf(',', start) - start);
        agent.send(R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{"hasUpdate":false,"version":"1.4.0"}})");
    });
}

// Runs the event loop until the task has ended.
void runToEnd(QCoro::Task<void> task)
{
    QCoro::waitFor(std::move(task));
}

QCoro::Task<void> roundTrips(benchmark::State &state, std::shared_ptr<OxJSONRPCSession> session, int inFlight)
{
    std::vector<QCoro::Task<nlohmann::json>> calls;
    calls.reserve(inFlight);
    for (auto _ : state) {
        for (int index = 0; index < inFlight; ++index)
            calls.push_back(session->response<nlohmann::json>(checkMethod, checkParams));
        for (QCoro::Task<nlohmann::json> &call : calls)
            benchmark::DoNotOptimize(co_await std::move(call));
        calls.clear();
    }
}

const QByteArray checkRequest = R"({"jsonrpc":"2.0","id":1,"method":"ferrowin/check_update","params":)"
                                 + QByteArray::fromStdString(checkParams.dump()) + '}';

QCoro::Task<void> channelRoundTrips(benchmark::State &state, std::shared_ptr<DataChannel> channel, int inFlight)
{
    for (auto _ : state) {
        for (int index = 0; index < inFlight; ++index)
            co_await channel->write(checkRequest);
        for (int index = 0; index < inFlight; ++index)
            benchmark::DoNotOptimize(co_await channel->incoming().next());
    }
}

void BM_ChannelRoundTrips(benchmark::State &state)
{
    const int inFlight = int(state.range(0));
    TestSupport::InMemoryChannelPair agent;
    answerEveryRequest(agent);
    runToEnd(channelRoundTrips(state, agent.channel(), inFlight));
    state.SetItemsProcessed(state.iterations() * inFlight);
}

void BM_SessionRoundTrips(benchmark::State &state)
{
    const int inFlight = int(state.range(0));
    TestSupport::InMemoryChannelPair agent;
    answerEveryRequest(agent);
    const std::shared_ptr<OxJSONRPCSession> session = OxJSONRPCSession::create(agent.channel());
    runToEnd(roundTrips(state, session, inFlight));
    state.SetItemsProcessed(state.iterations() * inFlight);
}

} // namespace

BENCHMARK(BM_ChannelRoundTrips)->Arg(1)->Arg(16)->Arg(256)->UseRealTime();
BENCHMARK(BM_SessionRoundTrips)->Arg(1)->Arg(16)->Arg(256)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    Platform::OsLog::setSink(std::make_shared<DiscardingSink>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
