#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lumora::test {
class CloudSimulator;
}

namespace lumora::soak {

// What the process holds at one moment: resident memory (/proc/self/statm),
// open descriptors (/proc/self/fd) and threads (/proc/self/task).
struct ProcessSample {
    int job = 0;  // jobs ended when it was taken
    long residentKb = 0;
    int descriptors = 0;
    int threads = 0;
};
ProcessSample sampleProcess(int job);

struct SoakOptions {
    int jobs = 1000;
    // Samples are taken after each job from this one on (the queues' workers
    // and the connection caches have settled by then).
    int sampleFrom = 100;
    // One job in ten meets a fault of the service, the kinds in turn.
    bool injectFaults = true;
};

struct SoakReport {
    int jobs = 0;
    int ready = 0;
    // Ended with a failure the listener heard of (a failed upload, create
    // or close, a cancel).
    int failedReported = 0;
    std::vector<ProcessSample> samples;
    // Every check that did not hold, in words; empty when the run is sound.
    std::vector<std::string> problems;
};

// Prints `jobs` jobs in a row through the shared facade against the
// simulator (started, on this process's loopback), alternating a partner
// directory of the public directory and an enterprise directory, and
// photos, a PDF, or both. Runs on the main thread, on the manual clock the
// caller installed (auto-advancing), over the data root the caller chose;
// then checks that the store holds exactly the jobs the service created,
// each with its files. `onSample` sees every sample as it is taken.
SoakReport runSoak(test::CloudSimulator& simulator, const SoakOptions& options,
                   const std::function<void(const ProcessSample&)>& onSample = {});

// Descriptors and threads at the last sample against the first: a growth
// above the slack is a leak, reported in words; nothing when sound.
std::vector<std::string> resourceGrowth(const std::vector<ProcessSample>& samples, int slack);

}  // namespace lumora::soak
