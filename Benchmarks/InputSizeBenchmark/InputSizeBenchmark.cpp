#include <benchmark/benchmark.h>

#include <QGuiApplication>

// The shapes register themselves (one file per reader); some readers need a running application.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
