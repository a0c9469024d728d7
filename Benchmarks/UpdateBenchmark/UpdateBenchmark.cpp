// The updater's two heavy steps against the programs a person would use instead, in one run on
// 127.0.0.1: downloading a 100 MB archive through the download manager against curl fetching
// the same file from the same server (Python's http.server), and checking the signature plus
// reading the archive into a folder against "minisign -V" followed by "tar xzf". The summary
// (updateSummary.py) prints the ratios for docs/PERFORMANCE.md.

#include <UpdateChecker/BundleArchive.h>
#include <UpdateChecker/DownloadManager.h>
#include <UpdateChecker/UpdateSignature.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

constexpr qint64 payloadSize = 100 * 1024 * 1024;

struct Setup
{
    QTemporaryDir folder;
    QString archive;
    QByteArray signature;
    QString publicKey;
    QString url;
    QProcess server;
};

Setup *setup = nullptr;

QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error((program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError())).toStdString());
    return process.readAllStandardOutput();
}

// Bytes that gzip cannot shrink, so that 100 MB go over the wire.
QByteArray incompressible(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint64 state = 0x9E3779B97F4A7C15ull;
    auto *words = reinterpret_cast<quint64 *>(bytes.data());
    for (qint64 i = 0; i < size / 8; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        words[i] = state;
    }
    return bytes;
}

void prepare(Setup &s)
{
    const QString bundle = s.folder.filePath(QStringLiteral("source/ferrowinNavello.app/Contents/MacOS"));
    QDir().mkpath(bundle);
    QFile payload(bundle + QStringLiteral("/ferrowinNavello"));
    if (!payload.open(QIODevice::WriteOnly) || payload.write(incompressible(payloadSize)) != payloadSize)
        throw std::runtime_error("payload not written");
    payload.close();
    QDir().mkpath(s.folder.filePath(QStringLiteral("served")));
    s.archive = s.folder.filePath(QStringLiteral("served/update.tar.gz"));
    run(QStringLiteral("tar"), {QStringLiteral("czf"), s.archive, QStringLiteral("-C"), s.folder.filePath(QStringLiteral("source")),
                                QStringLiteral("ferrowinNavello.app")});
    const QString key = s.folder.filePath(QStringLiteral("update.key"));
    const QString publicFile = s.folder.filePath(QStringLiteral("update.pub"));
    run(QStringLiteral("minisign"), {QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-p"), publicFile, QStringLiteral("-s"), key});
    run(QStringLiteral("minisign"), {QStringLiteral("-S"), QStringLiteral("-s"), key, QStringLiteral("-m"), s.archive});
    QFile publicKey(publicFile);
    QFile signature(s.archive + QStringLiteral(".minisig"));
    if (!publicKey.open(QIODevice::ReadOnly) || !signature.open(QIODevice::ReadOnly))
        throw std::runtime_error("key or signature missing");
    s.publicKey = QString::fromLatin1(publicKey.readAll().split('\n').value(1).trimmed());
    s.signature = signature.readAll();

    s.server.start(QStringLiteral("python3"), {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                                               QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                                               s.folder.filePath(QStringLiteral("served"))});
    if (!s.server.waitForReadyRead(30000))
        throw std::runtime_error("the HTTP server did not start");
    const QRegularExpressionMatch port = QRegularExpression(QStringLiteral("port (\\d+)")).match(QString::fromLocal8Bit(s.server.readLine()));
    if (!port.hasMatch())
        throw std::runtime_error("the HTTP server named no port");
    s.url = QStringLiteral("http://127.0.0.1:%1/update.tar.gz").arg(port.captured(1));
}

QString target()
{
    return setup->folder.filePath(QStringLiteral("downloaded.tar.gz"));
}

void BM_DownloadManager(benchmark::State &state)
{
    QNetworkAccessManager network;
    for (auto _ : state) {
        QEventLoop loop;
        bool succeeded = false;
        DownloadManager download(QUrl(setup->url), target(), [&](bool success, const QString &) {
            succeeded = success;
            loop.quit();
        }, network);
        download.startDownload([](const DownloadProgress &progress) { benchmark::DoNotOptimize(progress); });
        loop.exec();
        if (!succeeded)
            state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(state.iterations() * QFile(target()).size());
}

void BM_Curl(benchmark::State &state)
{
    for (auto _ : state)
        run(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-o"), target(), setup->url});
    state.SetBytesProcessed(state.iterations() * QFile(target()).size());
}

// A fresh folder for each reading, removed outside the timing.
template<typename Read>
void readIntoFreshFolders(benchmark::State &state, Read read)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir into(setup->folder.filePath(QStringLiteral("extract-XXXXXX")));
        state.ResumeTiming();
        read(into.path());
        state.PauseTiming();
        into.remove();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * QFile(setup->archive).size());
}

void BM_VerifyAndExtract(benchmark::State &state)
{
    readIntoFreshFolders(state, [&](const QString &folder) {
        QFile archive(setup->archive);
        if (!archive.open(QIODevice::ReadOnly) || !UpdateSignature::problemWith(archive, setup->signature, setup->publicKey).isEmpty()
            || !BundleArchive::extract(archive, folder).isEmpty())
            state.SkipWithError("refused");
    });
}

void BM_MinisignAndTar(benchmark::State &state)
{
    readIntoFreshFolders(state, [&](const QString &folder) {
        run(QStringLiteral("minisign"), {QStringLiteral("-q"), QStringLiteral("-V"), QStringLiteral("-m"), setup->archive,
                                         QStringLiteral("-P"), setup->publicKey});
        run(QStringLiteral("tar"), {QStringLiteral("xzf"), setup->archive, QStringLiteral("-C"), folder});
    });
}

// Seven repetitions of the downloads: a download manager's repetition varies more than curl's (its
// two threads and the server's land on processors of unequal speed), from 170 to 290 ms in one
// run, so a median of three now and then took a slow one against curl's fast ones.
BENCHMARK(BM_DownloadManager)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(7);
BENCHMARK(BM_Curl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(7);
BENCHMARK(BM_VerifyAndExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);
BENCHMARK(BM_MinisignAndTar)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Setup s;
    try {
        prepare(s);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "UpdateBenchmark: %s\n", error.what());
        return 1;
    }
    setup = &s;
    // Repetitions run in a random order, so both sides of a ratio meet the same load.
    std::vector<char *> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    s.server.kill();
    s.server.waitForFinished();
    return 0;
}
