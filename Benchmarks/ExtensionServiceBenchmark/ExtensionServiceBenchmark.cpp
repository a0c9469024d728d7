// One "getXPCServiceVersionWithReply" round trip through the extension-service client against a
// bare asynchronous call of the same method on the same fake service, on a private bus daemon
// started for the run. The client's way is what every operation pays: the stored service, the
// accepted peer, the call and the reply's conversion. The two ways take turns, a block of calls
// each, so that both meet the same conditions of the machine; the figures are the medians of the
// round trips (one call at a time) and the calls per second with 16 calls in flight.

#include "../ApplicationScoped.h"
#include "../AgentProcessBenchmarkMain.h"

#include <Logger/ProductConfiguration.h>
#include <XPCShared/XPCExtensionService.h>
#include <XPCShared/XPCProtocol.h>

#include <QCoro/QCoroDBus>
#include <QDBusConnection>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int callsPerTurn = 500;
constexpr int callsInFlight = 16;

QTemporaryDir *scratch = nullptr;

// A process of the run that writes one line on standard output once it is ready.
class Helper
{
public:
    Helper(const QString &program, const QStringList &arguments)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, arguments);
        while (!line_.endsWith('\n')) {
            if (!process_.waitForReadyRead(10000))
                throw std::runtime_error("a helper process did not come up: " + program.toStdString());
            line_ += process_.readAllStandardOutput();
        }
    }
    ~Helper()
    {
        process_.kill();
        process_.waitForFinished();
    }
    QString line() const { return QString::fromUtf8(line_.trimmed()); }

private:
    QProcess process_;
    QByteArray line_;
};

// The private bus, the fake bridge handing out the fake service, and the client.
struct Setup
{
    Helper bus{QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")}};
    bool busInPlace = qputenv("DBUS_SESSION_BUS_ADDRESS", bus.line().toUtf8());
    Helper service{QStringLiteral(FAKE_BACKGROUND_SERVICE_PATH), {QStringLiteral("--extension-service")}};
    std::unique_ptr<Helper> bridge;
    std::shared_ptr<XPCExtensionService> client;

    Setup()
    {
        const QString script = scratch->filePath(QStringLiteral("bridge.json"));
        QFile file(script);
        const QByteArray text = R"({"methods": {"launchExtensionServiceIfNeededWithReply": {"reply": [true, ")" + service.line().toUtf8() + R"("]}}})";
        if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0)
            throw std::runtime_error("cannot write the bridge's script");
        file.close();
        qputenv("FAKE_SERVICE_SCRIPT", script.toUtf8());
        bridge = std::make_unique<Helper>(QStringLiteral(FAKE_BACKGROUND_SERVICE_PATH),
                                          QStringList{QStringLiteral("--bridge"), bundleIdentifier(QStringLiteral(".CommunicationBridge"))});
        qunsetenv("FAKE_SERVICE_SCRIPT");
        client = XPCExtensionService::create(Logger::client());
    }
};

Setup &theSetup()
{
    return applicationScoped<Setup>();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QCoro::Task<void> throughClient()
{
    benchmark::DoNotOptimize(co_await theSetup().client->getXPCServiceVersion());
}

QCoro::Task<void> bare()
{
    const XPCProtocol &protocol = XPCProtocol::extensionService();
    QDBusMessage call = QDBusMessage::createMethodCall(theSetup().service.line(), protocol.objectPath(), protocol.interfaceName(),
                                                       QStringLiteral("getXPCServiceVersionWithReply"));
    const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call);
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw std::runtime_error("the bare call failed");
    benchmark::DoNotOptimize(reply.arguments().value(0).toString());
    benchmark::DoNotOptimize(reply.arguments().value(1).toString());
}

using Way = QCoro::Task<void> (*)();

QCoro::Task<void> oneAtATime(Way way, std::vector<double> &latencies)
{
    for (int index = 0; index < callsPerTurn; ++index) {
        const Clock::time_point start = Clock::now();
        co_await way();
        latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
}

QCoro::Task<void> worker(Way way, int calls)
{
    for (int index = 0; index < calls; ++index)
        co_await way();
}

// Calls per second with `callsInFlight` calls always under way.
QCoro::Task<double> inFlight(Way way)
{
    const Clock::time_point start = Clock::now();
    std::vector<QCoro::Task<void>> workers;
    for (int index = 0; index < callsInFlight; ++index)
        workers.push_back(worker(way, callsPerTurn / callsInFlight));
    for (QCoro::Task<void> &running : workers)
        co_await std::move(running);
    co_return (callsPerTurn / callsInFlight) * callsInFlight / std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ServiceVersionRoundTrip(benchmark::State &state)
{
    std::vector<double> client;
    std::vector<double> direct;
    // The client's first call connects; that is not a round trip.
    QCoro::waitFor(throughClient());
    for (auto _ : state) {
        QCoro::waitFor(oneAtATime(throughClient, client));
        QCoro::waitFor(oneAtATime(bare, direct));
    }
    state.SetItemsProcessed(state.iterations() * callsPerTurn * 2);
    state.counters["client_p50_us"] = median(client);
    state.counters["bare_p50_us"] = median(direct);
    state.counters["ratio"] = median(client) / median(direct);
}

void BM_ServiceVersionSixteenInFlight(benchmark::State &state)
{
    std::vector<double> client;
    std::vector<double> direct;
    QCoro::waitFor(throughClient());
    for (auto _ : state) {
        client.push_back(QCoro::waitFor(inFlight(throughClient)));
        direct.push_back(QCoro::waitFor(inFlight(bare)));
    }
    state.counters["client_calls_per_s"] = median(client);
    state.counters["bare_calls_per_s"] = median(direct);
    // Time per call against the bare call's, as for the round trip.
    state.counters["ratio"] = median(direct) / median(client);
}

} // namespace

// Figures of processes that share the machine vary from run to run: each is the median of three.
BENCHMARK(BM_ServiceVersionRoundTrip)->UseRealTime()->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ServiceVersionSixteenInFlight)->UseRealTime()->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return runAgentProcessBenchmarks(argc, argv, scratch);
}
