// The time of 2000 settings writes that each reach the file, by one process and shared by two
// processes writing at once, through the settings suite and, as the reference, through QSettings
// writing and syncing the same values (an INI file, also locked, merged and replaced atomically
// with a sync to disk on every sync()). Each on a disk (the temporary folder's file system, where
// every sync waits for the disk) and in memory (/dev/shm, where syncing costs nothing and the
// figure is the work of the writers).
//
// The second writer is a second process: this program started again as
//   SettingsBenchmark --writer <suite|qsettings> <settings folder> <key prefix> <count>
// which prints "ready", waits for a line on standard input, writes and exits.

#include <Preferences/UserDefaults.h>

#include <Platform/OsLog.h>
#include <Platform/PropertyList.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int writesPerIteration = 2000;
const QString suiteName = QStringLiteral("com.example.benchmark");

class SilentOsLog final : public Platform::OsLogSink
{
public:
    void write(Platform::OsLogType, const QString &, const QString &, const QString &) override {}
};

enum class Store { suite, qsettings };
enum class Place { disk, memory };

QString iniPath(const QString &folder)
{
    return folder + QStringLiteral("/benchmark.ini");
}

// Writes prefix<i> = i for i below count, each write on its way to the file before the next.
void writeEach(Store store, const QString &folder, const QString &prefix, int count)
{
    if (store == Store::suite) {
        const std::shared_ptr<UserDefaults> suite = UserDefaults::suiteNamed(suiteName);
        for (int i = 0; i < count; ++i)
            suite->setValueForKey(QVariant(qlonglong(i)), prefix + QString::number(i));
        return;  // released here: whatever is still pending is stored before it goes
    }
    QSettings settings(iniPath(folder), QSettings::IniFormat);
    for (int i = 0; i < count; ++i) {
        settings.setValue(prefix + QString::number(i), i);
        settings.sync();
    }
}

qsizetype storedCount(Store store, const QString &folder)
{
    if (store == Store::suite)
        return Platform::PropertyList::readFile(folder + u'/' + suiteName + QStringLiteral(".plist")).value_or(QVariant()).toMap().size();
    return QSettings(iniPath(folder), QSettings::IniFormat).allKeys().size();
}

double processorSeconds()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void expectEveryWriteStored(benchmark::State &state, Store store, const QString &folder)
{
    if (storedCount(store, folder) != writesPerIteration)
        state.SkipWithError("not every write reached the file");
}

// A settings folder of the iteration's own, removed after the run so that no removal is timed.
QString newFolder(std::vector<std::unique_ptr<QTemporaryDir>> &folders, Place place)
{
    folders.push_back(place == Place::disk ? std::make_unique<QTemporaryDir>()
                                           : std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/settings-benchmark-XXXXXX")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folders.back()->path()));
    return folders.back()->path();
}

// Times the work on a new settings folder per iteration, and checks that all of it was stored.
template<typename Work>
void timeInNewFolders(benchmark::State &state, Store store, Place place, Work work)
{
    std::vector<std::unique_ptr<QTemporaryDir>> folders;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = newFolder(folders, place);
        state.ResumeTiming();
        work(folder);
        state.PauseTiming();
        expectEveryWriteStored(state, store, folder);
        state.ResumeTiming();
    }
}

void oneProcess(benchmark::State &state, Store store, Place place)
{
    timeInNewFolders(state, store, place, [store](const QString &folder) { writeEach(store, folder, QStringLiteral("key"), writesPerIteration); });
}

// Two other processes write half each, at once; this one waits for them in its event loop and,
// for the suite, has the suite open as a watching process does. Its processor time is reported.
void twoProcesses(benchmark::State &state, Store store, Place place)
{
    std::vector<std::unique_ptr<QTemporaryDir>> folders;
    double watcherSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = newFolder(folders, place);
        const std::shared_ptr<UserDefaults> watching = store == Store::suite ? UserDefaults::suiteNamed(suiteName) : nullptr;
        std::vector<std::unique_ptr<QProcess>> writers;
        for (const QString &prefix : {QStringLiteral("first"), QStringLiteral("second")}) {
            auto writer = std::make_unique<QProcess>();
            writer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writer->start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--writer"), store == Store::suite ? QStringLiteral("suite") : QStringLiteral("qsettings"), folder,
                           prefix, QString::number(writesPerIteration / 2)});
            if (!writer->waitForReadyRead(30000) || writer->readLine().trimmed() != "ready") {
                state.SkipWithError("a writer did not start");
                return;
            }
            writers.push_back(std::move(writer));
        }
        const double processorBefore = processorSeconds();
        state.ResumeTiming();
        QEventLoop loop;
        int running = int(writers.size());
        for (const auto &writer : writers) {
            QObject::connect(writer.get(), &QProcess::finished, &loop, [&] {
                if (--running == 0)
                    loop.quit();
            });
            writer->write("go\n");
        }
        loop.exec();
        state.PauseTiming();
        watcherSeconds += processorSeconds() - processorBefore;
        for (const auto &writer : writers) {
            if (writer->exitCode() != 0)
                state.SkipWithError("a writer failed");
        }
        expectEveryWriteStored(state, store, folder);
        state.ResumeTiming();
    }
    state.counters["this_process_cpu_s"] = benchmark::Counter(watcherSeconds, benchmark::Counter::kAvgIterations);
}

int runWriter(const QStringList &arguments)
{
    if (arguments.size() != 5)
        return 2;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(arguments[2]));
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    writeEach(arguments[1] == u"suite" ? Store::suite : Store::qsettings, arguments[2], arguments[3], arguments[4].toInt());
    return 0;
}

// Each iteration is seconds of file work; its real time is what counts (the second writers are
// other processes).
void registerBenchmarks()
{
    const struct
    {
        const char *name;
        void (*run)(benchmark::State &, Store, Place);
    } scenarios[] = {{"oneProcess", oneProcess}, {"twoProcesses", twoProcesses}};
    for (const Place place : {Place::disk, Place::memory}) {
        for (const auto &scenario : scenarios) {
            for (const Store store : {Store::suite, Store::qsettings}) {
                const std::string name = std::string(scenario.name) + (store == Store::suite ? "/suite" : "/qsettings")
                    + (place == Place::disk ? "/disk" : "/memory");
                benchmark::RegisterBenchmark(name.c_str(), scenario.run, store, place)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1)
                    ->Repetitions(3)
                    ->ReportAggregatesOnly(true);
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    Platform::OsLog::setSink(std::make_shared<SilentOsLog>());
    const QStringList arguments = application.arguments().mid(1);
    if (!arguments.isEmpty() && arguments[0] == u"--writer")
        return runWriter(arguments);

    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
