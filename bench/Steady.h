#pragma once

#include <benchmark/benchmark.h>

#include <ctime>

namespace lumora::bench {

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

// The process's CPU time in seconds.
inline double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The process CPU seconds that a call takes.
template <class Work>
double cpuSecondsOf(Work&& work) {
    const double start = processCpuSeconds();
    work();
    return processCpuSeconds() - start;
}

// The two sides of a ratio benchmark, run in turn: each call runs both, the
// other one first next time, so that neither always finds the caches as the
// other left them. Each side answers the seconds it measured.
class AlternatingRatio {
public:
    template <class Ours, class Reference>
    void run(Ours&& ours, Reference&& reference) {
        if (oursFirst_) {
            ours_ += ours();
            reference_ += reference();
        } else {
            reference_ += reference();
            ours_ += ours();
        }
        oursFirst_ = !oursFirst_;
    }
    // Ours over the reference (0 before anything was measured).
    double ratio() const { return reference_ > 0 ? ours_ / reference_ : 0; }

private:
    double ours_ = 0;
    double reference_ = 0;
    bool oursFirst_ = true;
};

// A ratio benchmark's two sides over its iterations, `ours` over
// `reference`, run in turn as above.
template <class Ours, class Reference>
double alternatingRatio(benchmark::State& state, Ours ours, Reference reference) {
    AlternatingRatio ratio;
    for (auto _ : state) ratio.run(ours, reference);
    return ratio.ratio();
}

}  // namespace lumora::bench
