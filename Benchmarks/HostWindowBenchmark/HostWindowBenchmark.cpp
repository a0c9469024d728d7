// The host's window against the floor of any Qt Quick window here: time from starting the process
// to the first rendered frame, resident memory 10 s later, and the host's processor time over a
// minute of idle status checks. Each figure comes from a child process of its own (this program
// with --child), so no run inherits another's caches. Not a Google Benchmark program, but it
// takes and writes the same --benchmark_out file as the others for scripts/bench.sh.
#include <HostApp/HostWindow.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <vector>

namespace {

// Starts of each program for the first frame, in pairs (the minimal window, then the host), each
// pair pinned to one processor, the processors taken in turn. The processors of a virtual machine
// need not be equally fast (here three of eight started any window about 25 ms later), and left
// to the scheduler each start lands on one at random: medians of 31 unpinned starts put the host
// at 1.12 to 1.50 times the minimal window from run to run of the same build, pinned pairs at
// 1.21 to 1.31.
constexpr int frameRuns = 32;
constexpr int settleSeconds = 10;
constexpr int idleSeconds = 60;

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The child: shows its window, says "frame" at the first frame; with a phase, says "rss <kB>"
// after settling and, for "idle", "cpu <seconds>" after a minute more.
int child(int argc, char **argv, const QString &kind, const QString &phase)
{
    QGuiApplication application(argc, argv);
    // Each kind makes only its own engine: the host's window has one of its own.
    std::unique_ptr<HostWindow> host;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    if (kind == QLatin1String("host")) {
        host = std::make_unique<HostWindow>(ServiceStatusMonitor::LaunchAgentSetup());
        window = &host->view();
    } else {
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->loadData("import QtQuick\nWindow { width: 900; height: 600; color: 'white'\n"
                         "  Text { text: '启用插件'; font.family: 'Noto Sans CJK SC' } }");
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().value(0));
    }
    if (!window)
        return 1;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] { say("frame"); }, Qt::SingleShotConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [phase] {
        if (phase.isEmpty()) {
            QCoreApplication::quit();
            return;
        }
        QTimer::singleShot(std::chrono::seconds(settleSeconds), [phase] {
            say("rss " + QByteArray::number(qlonglong(residentKilobytes())));
            if (phase != QLatin1String("idle")) {
                QCoreApplication::quit();
                return;
            }
            const double start = processorSeconds();
            QTimer::singleShot(std::chrono::seconds(idleSeconds), [start] {
                say("cpu " + QByteArray::number(processorSeconds() - start, 'f', 4));
                QCoreApplication::quit();
            });
        });
    }, Qt::SingleShotConnection);
    if (host ? !host->show() : (window->show(), false))
        return 1;
    return application.exec();
}

struct ChildRun
{
    double firstFrameMs = -1;
    long rssKilobytes = -1;
    double idleProcessorSeconds = -1;
};

// The processors this program may use, in order.
std::vector<int> allowedProcessors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    std::vector<int> processors;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
            if (CPU_ISSET(processor, &allowed))
                processors.push_back(processor);
        }
    }
    return processors;
}

// With a processor (not -1), the child runs on that one alone.
ChildRun runChild(const QString &kind, const QString &phase, int processor = -1)
{
    QProcess process;
    if (processor >= 0) {
        process.setChildProcessModifier([processor] {
            cpu_set_t only;
            CPU_ZERO(&only);
            CPU_SET(processor, &only);
            sched_setaffinity(0, sizeof only, &only);
        });
    }
    QStringList arguments{QStringLiteral("--child"), kind};
    if (!phase.isEmpty())
        arguments << phase;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ChildRun run;
    QElapsedTimer clock;
    clock.start();
    process.start(QCoreApplication::applicationFilePath(), arguments);
    while (process.state() != QProcess::NotRunning || process.canReadLine()) {
        if (!process.canReadLine() && !process.waitForReadyRead(200))
            continue;
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (line == "frame")
                run.firstFrameMs = double(clock.nsecsElapsed()) / 1e6;
            else if (line.startsWith("rss "))
                run.rssKilobytes = line.mid(4).toLong();
            else if (line.startsWith("cpu "))
                run.idleProcessorSeconds = line.mid(4).toDouble();
        }
    }
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    if (argc >= 3 && QByteArray(argv[1]) == "--child")
        return child(argc, argv, QString::fromLatin1(argv[2]), argc >= 4 ? QString::fromLatin1(argv[3]) : QString());

    QCoreApplication application(argc, argv);
    QString out;
    for (const QString &argument : QCoreApplication::arguments()) {
        if (argument.startsWith(QLatin1String("--benchmark_out=")))
            out = argument.mid(16);
    }
    const std::vector<int> processors = allowedProcessors();
    std::vector<double> minimalFrames;
    std::vector<double> hostFrames;
    for (int run = 0; run < frameRuns; ++run) {
        const int processor = processors.empty() ? -1 : processors[size_t(run) % processors.size()];
        minimalFrames.push_back(runChild(QStringLiteral("minimal"), {}, processor).firstFrameMs);
        hostFrames.push_back(runChild(QStringLiteral("host"), {}, processor).firstFrameMs);
    }
    const ChildRun minimal = runChild(QStringLiteral("minimal"), QStringLiteral("rss"));
    const ChildRun host = runChild(QStringLiteral("host"), QStringLiteral("idle"));

    const double minimalFrame = median(minimalFrames);
    const double hostFrame = median(hostFrames);
    const double idleShare = host.idleProcessorSeconds / idleSeconds * 100;
    nlohmann::json report{{"benchmarks",
                           {{{"name", "BM_MinimalWindowFirstFrame"}, {"real_time", minimalFrame}, {"time_unit", "ms"}},
                            {{"name", "BM_HostWindowFirstFrame"}, {"real_time", hostFrame}, {"time_unit", "ms"}},
                            {{"name", "BM_MinimalWindowResidentKiB"}, {"value", minimal.rssKilobytes}},
                            {{"name", "BM_HostWindowResidentKiB"}, {"value", host.rssKilobytes}},
                            {{"name", "BM_HostIdleProcessorPercent"}, {"value", idleShare}}}}};
    std::cout << "first frame (median of " << frameRuns << ", pairs pinned to one processor each): minimal " << minimalFrame << " ms, host " << hostFrame << " ms, ratio "
              << hostFrame / minimalFrame << " (goal <= 1.5)\n"
              << "resident after " << settleSeconds << " s: minimal " << minimal.rssKilobytes << " KiB, host " << host.rssKilobytes
              << " KiB, ratio " << double(host.rssKilobytes) / double(minimal.rssKilobytes) << " (goal <= 1.5)\n"
              << "host processor time over " << idleSeconds << " s of idle status checks: " << host.idleProcessorSeconds << " s = " << idleShare
              << " % of one core (goal < 0.1 %)\n";
    if (!out.isEmpty()) {
        QFile file(out);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QByteArray::fromStdString(report.dump(2)));
    }
    const bool complete = minimalFrame > 0 && hostFrame > 0 && minimal.rssKilobytes > 0 && host.rssKilobytes > 0 && host.idleProcessorSeconds >= 0;
    return complete ? 0 : 1;
}
