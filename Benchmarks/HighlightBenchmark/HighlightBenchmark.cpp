// The code highlighting: 200 lines of Swift and of C++ highlighted by highlight.js in the
// wrapper's engine (warm: the engine of the thread is loaded), the whole highlighting of a code
// block (highlight.js, its HTML read into coloured runs, the theme), the first load of an engine on
// a new thread, and the resident memory an engine adds. highlightReference.mjs measures the same
// highlight.js under Node in the same run (scripts/bench.sh); docs/PERFORMANCE.md records the
// ratios.

#include "../GuiBenchmarkMain.h"

#include <SharedUIComponents/CodeHighlighting.h>
#include <SharedUIComponents/HighlightJs.h>

#include <QFile>
#include <QFontDatabase>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace {

struct Sample
{
    const char *file;
    const char *language;
};
constexpr Sample samples[] = {{"cart.swift", "swift"}, {"cart.cpp", "cpp"}};

// The sample file's lines, repeated to 200 lines (as highlightReference.mjs does).
QString sampleText(const Sample &sample)
{
    QFile file(QStringLiteral(HIGHLIGHT_SAMPLES "/") + QString::fromLatin1(sample.file));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing sample %s", sample.file);
    QStringList block = QString::fromUtf8(file.readAll()).split(u'\n');
    block.removeLast();
    QStringList lines;
    while (lines.size() < 200)
        lines += block;
    return lines.first(200).join(u'\n') + u'\n';
}

// Resident memory from /proc/self/status: the engine's own (anonymous) pages, and the pages of
// files it maps, mostly the engine library's code and data, which processes share.
struct Resident
{
    double anonymousMB = 0;
    double fileMB = 0;
};

Resident resident()
{
    std::ifstream status("/proc/self/status");
    Resident found;
    std::string key;
    double kilobytes = 0;
    while (status >> key) {
        if (key == "RssAnon:" && status >> kilobytes)
            found.anonymousMB = kilobytes / 1024.0;
        else if (key == "RssFile:" && status >> kilobytes)
            found.fileMB = kilobytes / 1024.0;
    }
    return found;
}

// The resident memory that loading an engine and highlighting the Swift sample once adds: the
// first engine of the process (which also pays for the engine's process-wide start), and another
// one on a second thread while the first lives. Registered first and never repeated, so no engine
// existed in the process before it.
void BM_EngineResidentMemory(benchmark::State &state)
{
    const QString code = sampleText(samples[0]);
    const auto loadAndHighlight = [&] {
        const Resident before = resident();
        benchmark::DoNotOptimize(HighlightJs::forThisThread()->highlightHtml(code, QStringLiteral("swift")));
        const Resident after = resident();
        return Resident{after.anonymousMB - before.anonymousMB, after.fileMB - before.fileMB};
    };
    Resident first;
    Resident next;
    for (auto _ : state) {
        std::thread([&] {
            first = loadAndHighlight();
            std::thread([&] { next = loadAndHighlight(); }).join();
        }).join();
    }
    state.counters["firstEngineMB"] = first.anonymousMB + first.fileMB;
    state.counters["firstEngineAnonMB"] = first.anonymousMB;
    state.counters["firstEngineFileMB"] = first.fileMB;
    state.counters["nextEngineMB"] = next.anonymousMB + next.fileMB;
}
BENCHMARK(BM_EngineResidentMemory)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

void BM_HighlightJsWarm(benchmark::State &state)
{
    const Sample &sample = samples[state.range(0)];
    const QString code = sampleText(sample);
    const QString language = QString::fromLatin1(sample.language);
    HighlightJs *engine = HighlightJs::forThisThread();
    engine->highlightHtml(code, language);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine->highlightHtml(code, language));
    state.SetLabel(sample.language);
}
BENCHMARK(BM_HighlightJsWarm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_HighlightedCodeBlock(benchmark::State &state)
{
    const Sample &sample = samples[state.range(0)];
    const QString code = sampleText(sample);
    const QString language = QString::fromLatin1(sample.language);
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    CodeHighlighting::highlightedCodeBlock(code, language, QString(), true, font);
    for (auto _ : state)
        benchmark::DoNotOptimize(CodeHighlighting::highlightedCodeBlock(code, language, QString(), true, font));
    state.SetLabel(sample.language);
}
BENCHMARK(BM_HighlightedCodeBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Each iteration loads highlight.js on a thread of its own (which is what the first highlight of
// a thread pays) and highlights the Swift sample once.
void BM_FirstLoadAndHighlight(benchmark::State &state)
{
    const QString code = sampleText(samples[0]);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::thread([&] { benchmark::DoNotOptimize(HighlightJs::forThisThread()->highlightHtml(code, QStringLiteral("swift"))); }).join();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_FirstLoadAndHighlight)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runGuiBenchmarks(argc, argv);
}
