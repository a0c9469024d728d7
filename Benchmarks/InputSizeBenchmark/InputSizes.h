#pragma once

#include <benchmark/benchmark.h>

// The sizes every shape is measured at, in bytes of input.
inline void inputSizes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Arg(10 * 1024)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);
}
