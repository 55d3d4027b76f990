#pragma once
#include <benchmark/benchmark.h>

#include <memory>

#include "effectruns.h"

// Times the frames of an effect set up as effectruns sets it up; the run ends with the benchmark.
inline void TimeFrames(benchmark::State& state, std::unique_ptr<effectruns::EffectRun> run) {
    for (auto _ : state) {
        run->Frame();
        benchmark::ClobberMemory();
    }
}
