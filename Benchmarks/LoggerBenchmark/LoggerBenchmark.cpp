// The cost of one info line through Logger, until it is in the log file, against spdlog's
// rotating file sink flushing after every line (the same durability: each line reaches the file
// at once). Both write the same line text into files of the same size range.

#include <Logger/FileLoggerImplementation.h>
#include <Logger/Logger.h>

#include <Platform/OsLog.h>
#include <Support/LoggerSupport/FileLoggerImplementationTestAccess.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int linesPerBatch = 1000;
// Both files are emptied once above this size, so neither reaches the 5000000-byte rotation:
// the figures are of the steady state, not of moving files.
constexpr qint64 emptyAbove = 4'000'000;
constexpr qint64 rotationSize = 5'000'000;
constexpr std::size_t rotatedFilesKept = 10;
const char *const message = "LSP sendDataRequest: {\"method\":\"textDocument/didChange\",\"id\":42}";

class SilentOsLog final : public Platform::OsLogSink
{
public:
    void write(Platform::OsLogType, const QString &, const QString &, const QString &) override {}
};

std::string spdlogPath;

void reportPerLine(benchmark::State &state)
{
    state.counters["per_line"] =
        benchmark::Counter(double(state.iterations() * linesPerBatch), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void loggerInfoLine(benchmark::State &state)
{
    const Logger &logger = Logger::service();
    FileLoggerImplementation &file = FileLoggerImplementation::shared();
    const QString text = QString::fromUtf8(message);
    for (auto _ : state) {
        for (int i = 0; i < linesPerBatch; ++i)
            logger.info(text);
        file.waitUntilWritten();
        if (QFileInfo(FileLoggerImplementationTestAccess::logFilePath(file)).size() > emptyAbove) {
            state.PauseTiming();
            QFile::resize(FileLoggerImplementationTestAccess::logFilePath(file), 0);
            state.ResumeTiming();
        }
    }
    reportPerLine(state);
}

std::shared_ptr<spdlog::logger> makeSpdlogLogger()
{
    std::filesystem::remove(spdlogPath);
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(spdlogPath, rotationSize, rotatedFilesKept);
    auto logger = std::make_shared<spdlog::logger>("benchmark", std::move(sink));
    logger->set_pattern("[INFO] [%Y-%m-%dT%H:%M:%S] at file: %g line: %# function: %! message: %v");
    logger->flush_on(spdlog::level::trace);
    return logger;
}

void spdlogRotatingFileLine(benchmark::State &state)
{
    auto logger = makeSpdlogLogger();
    const std::string text = message;
    for (auto _ : state) {
        for (int i = 0; i < linesPerBatch; ++i)
            SPDLOG_LOGGER_INFO(logger, text);
        logger->flush();
        if (QFileInfo(QString::fromStdString(spdlogPath)).size() > emptyAbove) {
            state.PauseTiming();
            logger = makeSpdlogLogger();
            state.ResumeTiming();
        }
    }
    reportPerLine(state);
}

// A batch of lines is timed until its last line is in the file, in real time: Logger writes the
// file on a thread of its own.
BENCHMARK(loggerInfoLine)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(spdlogRotatingFileLine)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // Lines go to a home folder of the run's own, and the unified log is switched off.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    spdlogPath = home.filePath(QStringLiteral("spdlog/benchmark.log")).toStdString();
    Platform::OsLog::setSink(std::make_shared<SilentOsLog>());

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
