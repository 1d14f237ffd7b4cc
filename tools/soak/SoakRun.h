#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lumora::sim {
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

// What the service does wrong for a job. One job in ten meets a fault, the
// kinds in turn, on either destination; what each must end in is
// expectedEnding().
enum class SoakFault {
    None,
    // One upload attempt's answers cut halfway: the second attempt, a
    // second later, sends the file again.
    DropOnce,
    // Both attempts' answers cut: the upload fails.
    DropBoth,
    // The close answered with HTTP 500 and a reply holding only its header;
    // the service did not close the job.
    CloseFails,
    // The close never answered: the client's idle time-out ends it.
    CloseStalls,
    // The first state reply after the close is malformed XML: the wait for
    // the ready state asks again.
    MalformedState,
};
inline constexpr SoakFault kSoakFaults[] = {SoakFault::DropOnce, SoakFault::DropBoth, SoakFault::CloseFails,
                                            SoakFault::CloseStalls, SoakFault::MalformedState};
const char* faultName(SoakFault fault);
// The fault the job (counted from 0) meets; None when `inject` is off.
SoakFault faultOfJob(int job, bool inject);
// How a job that met the fault ends: the print steps that end a run, in
// the order the listener heard them, joined by " then ".
std::string expectedEnding(SoakFault fault);

struct SoakOptions {
    int jobs = 1000;
    // Samples are taken after each job from this one on (the queues' workers
    // and the connection caches have settled by then).
    int sampleFrom = 100;
    // One job in ten meets a fault of the service, the kinds in turn.
    bool injectFaults = true;
};

// The jobs that met one kind of fault and how they went.
struct FaultTally {
    int jobs = 0;
    // Ending (as expectedEnding() writes it) to how many jobs ended so.
    std::map<std::string, int> endings;
    // "connectionTimeout:" and "connectionError:" the listeners heard
    // during those jobs.
    int timeoutsHeard = 0;
    int errorsHeard = 0;
};

struct SoakReport {
    int jobs = 0;
    int ready = 0;
    // Ended with a failure the listener heard of (a failed upload, create
    // or close, a cancel).
    int failedReported = 0;
    // Per kind of fault, the faultless jobs under None.
    std::map<SoakFault, FaultTally> faults;
    std::vector<ProcessSample> samples;
    // Every check that did not hold, in words; empty when the run is sound.
    std::vector<std::string> problems;
};

// Prints `jobs` jobs in a row through the shared facade against the
// simulator (started, on this process's loopback), alternating a partner
// directory of the public directory and an enterprise directory, and
// photos, a PDF, or both; with `injectFaults` one job in ten meets a fault
// (faultOfJob) and must end as expectedEnding() says. Runs on the main
// thread, on the manual clock the caller installed (auto-advancing; a
// stalled request's time-out is reached by moving it from a helper thread
// that lives only during that job), over the data root the caller chose;
// then checks that the store holds exactly the jobs the service created,
// each with its files. `onSample` sees every sample as it is taken.
SoakReport runSoak(sim::CloudSimulator& simulator, const SoakOptions& options,
                   const std::function<void(const ProcessSample&)>& onSample = {});

// Descriptors and threads at the last sample against the first: a growth
// above the slack is a leak, reported in words; nothing when sound.
std::vector<std::string> resourceGrowth(const std::vector<ProcessSample>& samples, int slack);

}  // namespace lumora::soak
