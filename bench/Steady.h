#pragma once

#include <benchmark/benchmark.h>

namespace lumora::bench {

// Runs the two sides of a ratio one after the other, the one that goes
// first changing at every call, so that neither always finds the caches
// warmed (or the machine's spare time used up) by the other.
template <typename First, typename Second>
void inTurn(bool& firstGoesFirst, First&& first, Second&& second) {
    if (firstGoesFirst) {
        first();
        second();
    } else {
        second();
        first();
    }
    firstGoesFirst = !firstGoesFirst;
}

// Every benchmark runs for a minimum time rather than a fixed number of
// iterations, three times over, and reports the median (with mean and
// spread) of the three: stable on a shared machine.
inline void steady(benchmark::internal::Benchmark* b) {
    b->MinTime(1.0)->Repetitions(3)->DisplayAggregatesOnly(true);
}

// The same for runs of a quarter second or more per iteration.
inline void steadyLong(benchmark::internal::Benchmark* b) {
    b->MinTime(3.0)->Repetitions(3)->DisplayAggregatesOnly(true);
}

// A ratio benchmark's two sides over its iterations, `ours` over
// `reference`: each iteration times both, alternating which goes first, so
// that neither always finds the caches warmed by the other. Each side
// answers the seconds it took.
template <class Ours, class Reference>
double alternatingRatio(benchmark::State& state, Ours ours, Reference reference) {
    double oursTime = 0;
    double referenceTime = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        if (oursFirst) {
            oursTime += ours();
            referenceTime += reference();
        } else {
            referenceTime += reference();
            oursTime += ours();
        }
        oursFirst = !oursFirst;
    }
    return referenceTime > 0 ? oursTime / referenceTime : 0;
}

}  // namespace lumora::bench
