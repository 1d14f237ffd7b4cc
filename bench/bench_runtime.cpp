// Cost of the run loop's posting path and of an operation queue's hand-off.
#include <benchmark/benchmark.h>

#include <atomic>

#include "Platform/Runtime/OperationQueue.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "bench/Steady.h"

namespace {

// Each benchmark hands over a batch of tiny counter increments and waits for the batch inside the
// timed loop, so posting and running are both measured. The static's initializer runs once per
// process, however often the library re-enters the benchmark functions.
void adoptOnce() {
    static bool adopted = [] {
        platform::Runtime::adoptMainThread();
        return true;
    }();
    (void)adopted;
}

void BM_PostAndRun10k(benchmark::State& state) {
    adoptOnce();
    platform::RunLoop& loop = platform::RunLoop::main();
    for (auto _ : state) {
        int count = 0;
        for (int i = 0; i < 10000; ++i) loop.post([&count] { ++count; });
        loop.runUntil([&] { return count == 10000; }, platform::seconds(60));
        benchmark::DoNotOptimize(count);
    }
    // Must match the inner loop's bound: 50 iterations count as 500000 items.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PostAndRun10k)->Unit(benchmark::kMillisecond)->Apply(lumora::bench::steady);

void BM_QueueWidth2_1000Operations(benchmark::State& state) {
    adoptOnce();
    // Built before the timed loop, so its construction is not measured.
    platform::OperationQueue queue("bench", 2);
    for (auto _ : state) {
        std::atomic<int> count{0};
        for (int i = 0; i < 1000; ++i) queue.addOperation([&count] { ++count; });
        // The operations hold a reference to this iteration's count, so they must finish before it
        // goes out of scope.
        queue.waitUntilAllOperationsAreFinished();
        benchmark::DoNotOptimize(count.load());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_QueueWidth2_1000Operations)->Unit(benchmark::kMillisecond)->Apply(lumora::bench::steady);

}  // namespace
