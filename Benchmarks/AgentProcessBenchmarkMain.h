#pragma once

#include <Platform/OsLog.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <csignal>

// The entry of a benchmark that runs agent processes: an application for the event loop, a
// scratch folder for scripts and bundles, and log lines made as in the product, which the unified
// log drops and whose log file lands in a temporary home.
inline int runAgentProcessBenchmarks(int argc, char **argv, QTemporaryDir *&scratch)
{
    class DiscardingSink : public Platform::OsLogSink
    {
    public:
        void write(Platform::OsLogType, const QString &, const QString &, const QString &) override {}
        void writeText(Platform::OsLogType, const QString &, const QString &, const Platform::LogText &) override {}
    };

    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    scratch = &folder;
    qputenv("HOME", folder.path().toUtf8());
    Platform::OsLog::setSink(std::make_shared<DiscardingSink>());
    std::signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    scratch = nullptr;
    return 0;
}
