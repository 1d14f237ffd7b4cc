// The facade soak: N print jobs in a row (1000 unless the first argument
// says otherwise) against the in-process simulator on an auto-advancing
// manual clock, with one job in ten meeting a fault of the service. Not a
// timed benchmark: it prints resident memory, open descriptors and threads
// from job 100 on and, per kind of fault, how its jobs ended; it fails
// (exit status 1) when a job did not end Ready or with a reported failure,
// a faulted job ended otherwise than its fault says, the store does not
// hold exactly the jobs created with their files, or descriptors or
// threads grew.
//
//   bench_soak [JOBS]
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Runtime/Runtime.h"
#include "Simulator/CloudSimulator.h"
#include "tools/soak/SoakRun.h"

int main(int argc, char** argv) {
    lumora::soak::SoakOptions options;
    if (argc > 1) {
        options.jobs = std::atoi(argv[1]);
        if (options.jobs <= 0) {
            std::cerr << "usage: bench_soak [JOBS]\n";
            return 2;
        }
    }
    options.sampleFrom = std::min(100, options.jobs);
    std::string root = (std::filesystem::temp_directory_path() / "lumora-soak-XXXXXX").string();
    if (::mkdtemp(root.data()) == nullptr) {
        std::cerr << "bench_soak: cannot make a data folder\n";
        return 1;
    }
    platform::FileManagerPaths::setDataRoot(std::filesystem::path(root));
    auto clock = std::make_shared<platform::ManualClock>();
    clock->setAutoAdvance(true);
    platform::Runtime::setClock(clock);
    platform::Runtime::adoptMainThread();
    platform::Reachability::resetSimulation();

    lumora::sim::CloudSimulator simulator;
    if (!simulator.start()) {
        std::cerr << "bench_soak: " << simulator.startError() << "\n";
        return 1;
    }
    long firstKb = 0;
    long peakKb = 0;
    const auto report = lumora::soak::runSoak(simulator, options, [&](const lumora::soak::ProcessSample& s) {
        if (firstKb == 0) firstKb = s.residentKb;
        peakKb = std::max(peakKb, s.residentKb);
        if (s.job % 100 == 0 || s.job == options.jobs) {
            std::printf("job %5d  resident %7ld kB  descriptors %4d  threads %3d\n", s.job, s.residentKb,
                        s.descriptors, s.threads);
            std::fflush(stdout);
        }
    });
    simulator.stop();
    std::printf(
        "%d jobs: %d ready, %d failed with a reported error; resident %ld kB at job %d, peak %ld kB\n",
        report.jobs, report.ready, report.failedReported, firstKb, options.sampleFrom, peakKb);
    for (const auto& [fault, tally] : report.faults) {
        std::printf("%-32s %4d jobs:", lumora::soak::faultName(fault), tally.jobs);
        for (const auto& [ending, count] : tally.endings) std::printf("  %d %s", count, ending.c_str());
        std::printf("  (expected %s; %d time-outs, %d connection errors heard)\n",
                    lumora::soak::expectedEnding(fault).c_str(), tally.timeoutsHeard, tally.errorsHeard);
    }
    auto problems = report.problems;
    for (const auto& growth : lumora::soak::resourceGrowth(report.samples, 0)) problems.push_back(growth);
    for (const auto& problem : problems) std::printf("problem: %s\n", problem.c_str());
    std::fflush(stdout);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    // Queued tasks may still hold the facade: leave without running the
    // static destructors under them.
    std::_Exit(problems.empty() ? 0 : 1);
}
