// "getSuggestedCode" through the extension-service client, the bus, the extension service and
// its agent, against the suggestion service's own getSuggestions over an agent controller of
// this process, for the same small document, in one run. Both agents are the stand-in in echo
// mode with the same scripted completion, so that the agent's share is a pipe's and the figures
// are the product's two paths. The service runs from a bundle laid out as the build lays out the
// product's, under a bridge started on a private bus daemon. The two ways take turns, a block of
// calls each, and the figures are the medians of the round trips. A third way sends the same
// encoded content through the same bus to an object that answers at once with the bytes it got:
// the bus's own share of a call, which no service can go below.

#include "../ApplicationScoped.h"
#include "../AgentBenchmarkSupport.h"
#include "../AgentProcessBenchmarkMain.h"

#include <Logger/Logger.h>
#include <Logger/ProductConfiguration.h>
#include <LspService/LspService.h>
#include <SuggestionProvider/SuggestionService.h>
#include <XPCShared/XPCExtensionService.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <QCoro/QCoroDBusPendingCall>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <vector>

namespace {

using namespace AgentBenchmark;

QTemporaryDir *scratch = nullptr;

constexpr int callsPerTurn = 200;

const QByteArray agentScript = R"({"echo": true, "methods": {"ferrowin/stream-completions": {"result": {"prompt": "", "launguageId": "swift",
    "completions": [{"insertText": "value = 1", "id": "c-1", "range": {"start": {"line": 1, "character": 8}, "end": {"line": 1, "character": 8}}}]}}}})";

// A Swift file of 100 lines with the cursor after "    let " on its second line.
EditorContent editorContent()
{
    EditorContent content;
    content.lines.append(QStringLiteral("func compute() {\n"));
    content.lines.append(QStringLiteral("    let \n"));
    for (int index = 2; index < 100; ++index)
        content.lines.append(QStringLiteral("    let value%1 = compute(%1) + offset\n").arg(index, 5, 10, QLatin1Char('0')));
    content.content = content.lines.join(QString());
    content.uti = QStringLiteral("public.swift-source");
    content.cursorPosition = Position{1, 8};
    content.tabSize = 4;
    content.indentSize = 4;
    return content;
}

SuggestionRequest suggestionRequestOf(const EditorContent &content)
{
    return SuggestionRequest(QUrl::fromLocalFile(QStringLiteral("/editor-content/public.swift-source")), QString(), content.content, content.content,
                             content.lines, content.cursorPosition, 0, 4, 4, false, {});
}

// A process of the run, killed with it.
class Child
{
public:
    Child(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
    {
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(program, arguments);
        if (!process_.waitForStarted())
            throw std::runtime_error("cannot start " + program.toStdString());
    }
    ~Child()
    {
        process_.kill();
        process_.waitForFinished();
    }
    QProcess &process() { return process_; }

private:
    QProcess process_;
};

void place(const QString &source, const QString &target)
{
    QDir().mkpath(QFileInfo(target).path());
    if (!QFile::exists(target) && !QFile::copy(source, target))
        throw std::runtime_error("cannot place " + target.toStdString());
}

// Answers every call at once with the arguments it got.
class Echo : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        return connection.send(message.createReply(message.arguments()));
    }
};

// The private bus, the product's bundle with its bridge started on it, and the client.
struct Setup
{
    QString busAddress = QStringLiteral("unix:path=") + scratch->filePath(QStringLiteral("bus"));
    Child bus{QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--address=") + busAddress},
              QProcessEnvironment::systemEnvironment()};
    std::unique_ptr<Child> bridge;
    std::shared_ptr<XPCExtensionService> client;
    Echo echo;
    QDBusConnection echoBus{QString()};

    Setup()
    {
        const QString contents = scratch->filePath(QStringLiteral("Product.app/Contents"));
        place(QStringLiteral(COMMUNICATION_BRIDGE_PATH), contents + QStringLiteral("/Applications/CommunicationBridge"));
        place(QStringLiteral(EXTENSION_SERVICE_PATH), contents + QStringLiteral("/Applications/ExtensionService"));
        place(QStringLiteral(STAND_IN_AGENT_PATH), contents + QStringLiteral("/Resources/") + AgentLocation::executableName(AgentLocation::machineName()));
        const QDeadlineTimer deadline(10000);
        while (!QFile::exists(scratch->filePath(QStringLiteral("bus"))) && !deadline.hasExpired())
            QThread::msleep(5);
        qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toUtf8());
        QProcessEnvironment environment = agentEnvironment(*scratch, QStringLiteral("service-agent.json"), agentScript);
        bridge = std::make_unique<Child>(contents + QStringLiteral("/Applications/CommunicationBridge"), QStringList(), environment);
        const QString bridgeName = bundleIdentifier(QStringLiteral(".CommunicationBridge"));
        while (!QDBusConnection::sessionBus().interface()->isServiceRegistered(bridgeName).value()) {
            if (deadline.hasExpired())
                throw std::runtime_error("the bridge did not come up");
            QThread::msleep(5);
        }
        client = XPCExtensionService::create(Logger::client());
        echoBus = QDBusConnection::connectToBus(busAddress, QStringLiteral("echo"));
        if (!echoBus.registerVirtualObject(QStringLiteral("/Echo"), &echo))
            throw std::runtime_error("cannot serve the echo");
    }
    ~Setup() { QDBusConnection::disconnectFromBus(QStringLiteral("echo")); }
};

Setup &theSetup()
{
    return applicationScoped<Setup>();
}

QCoro::Task<void> throughBus(const EditorContent &content, std::vector<double> &latencies)
{
    for (int index = 0; index < callsPerTurn; ++index) {
        const Clock::time_point start = Clock::now();
        const std::optional<UpdatedContent> updated = co_await theSetup().client->getSuggestedCode(content);
        latencies.push_back(microsecondsSince(start));
        if (!updated)
            throw std::runtime_error("the call gave no suggestion");
    }
}

QCoro::Task<void> throughEcho(const QByteArray &encodedContent, std::vector<double> &latencies)
{
    for (int index = 0; index < callsPerTurn; ++index) {
        QDBusMessage call = QDBusMessage::createMethodCall(theSetup().echoBus.baseService(), QStringLiteral("/Echo"), QStringLiteral("local.Echo"),
                                                           QStringLiteral("echo"));
        call << encodedContent;
        const Clock::time_point start = Clock::now();
        const QDBusMessage reply = co_await QDBusConnection::sessionBus().asyncCall(call);
        latencies.push_back(microsecondsSince(start));
        if (reply.type() != QDBusMessage::ReplyMessage)
            throw std::runtime_error("the echo did not answer");
    }
}

QCoro::Task<void> inProcess(SuggestionService &service, const SuggestionRequest &request, std::vector<double> &latencies)
{
    const WorkspaceInfo noWorkspace;
    for (int index = 0; index < callsPerTurn; ++index) {
        const Clock::time_point start = Clock::now();
        const std::vector<CodeSuggestion> suggestions = co_await service.getSuggestions(request, noWorkspace);
        latencies.push_back(microsecondsSince(start));
        if (suggestions.size() != 1)
            throw std::runtime_error("the call gave no suggestion");
    }
}

QCoro::Task<void> turns(benchmark::State &state, std::vector<double> &bus, std::vector<double> &own, std::vector<double> &echo)
{
    const EditorContent content = editorContent();
    const QByteArray encodedContent = QByteArray::fromStdString(nlohmann::json(content).dump());
    const SuggestionRequest request = suggestionRequestOf(content);
    const std::shared_ptr<LspService> controller =
        co_await LspService::create(controllerOptions(*scratch, agentEnvironment(*scratch, QStringLiteral("own-agent.json"), agentScript)));
    SuggestionService service([&controller]() -> LspServiceProtpcol & { return *controller; });
    // The first call of each way starts what it needs (the service, its agent, the document).
    co_await theSetup().client->getSuggestedCode(content);
    const WorkspaceInfo noWorkspace;
    co_await service.getSuggestions(request, noWorkspace);
    for (auto _ : state) {
        co_await throughBus(content, bus);
        co_await inProcess(service, request, own);
        co_await throughEcho(encodedContent, echo);
    }
}

void BM_GetSuggestedCodeThroughTheBus(benchmark::State &state)
{
    std::vector<double> bus;
    std::vector<double> own;
    std::vector<double> echo;
    QCoro::waitFor(turns(state, bus, own, echo));
    state.SetItemsProcessed(state.iterations() * callsPerTurn * 3);
    state.counters["bus_p50_us"] = median(bus);
    state.counters["getSuggestions_p50_us"] = median(own);
    state.counters["ratio"] = median(bus) / median(own);
    state.counters["bus_floor_p50_us"] = median(echo);
    state.counters["floor_ratio"] = median(echo) / median(own);
}

} // namespace

// Figures of processes that share the machine vary from run to run: each is the median of three.
BENCHMARK(BM_GetSuggestedCodeThroughTheBus)->UseRealTime()->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return runAgentProcessBenchmarks(argc, argv, scratch);
}
