#pragma once

#include <QGuiApplication>

#include <benchmark/benchmark.h>

// The entry of a benchmark whose code needs a running GUI application (fonts, highlighting).
inline int runGuiBenchmarks(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
