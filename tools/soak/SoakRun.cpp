#include "tools/soak/SoakRun.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Operation.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Helpers/LumoraTypes.h"
#include "Services/Listener/PrintJobDelegateArguments.h"
#include "Services/Tasks/Jobs/PrintArguments.h"
#include "Simulator/CloudSimulator.h"

namespace lumora::soak {
namespace {

using Step = PrintJobNotificationStatus;

int entriesIn(const char* folder) {
    std::error_code error;
    int count = 0;
    for (auto it = std::filesystem::directory_iterator(folder, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        ++count;
    }
    return count;
}

// One upload, close or state exchange of a print task, as the service sees
// it: an enterprise directory's executor sends a request once more when the
// first try meets a transport error (a dropped answer, a time-out), so one
// failed attempt there is two failed requests.
int requestsPerAttempt(bool enterprise) {
    return enterprise ? 2 : 1;
}

std::vector<Step> endingSteps(SoakFault fault) {
    switch (fault) {
        case SoakFault::DropBoth:
            // The task is cancelled with error after the second failure, and
            // still reports the file left unsent before its cancel.
            return {Step::UploadFailed, Step::JobCancelled};
        case SoakFault::CloseFails:
        case SoakFault::CloseStalls:
            // The close left the job below Processing: cancelled without
            // error, so no JobCancelled follows.
            return {Step::CloseFailed};
        default:
            return {Step::JobReady};
    }
}

std::string endingText(const std::vector<Step>& steps) {
    std::string text;
    for (const auto step : steps) {
        if (!text.empty()) text += " then ";
        text += statusName(step);
    }
    return text.empty() ? std::string("nothing") : text;
}

// Follows one run at a time: the steps that end it, its job, and the
// connection failures the listeners heard. Notifications come on the print
// task's thread.
class SoakListener : public KVLumoraServiceProtocol {
public:
    explicit SoakListener(sim::CloudSimulator& simulator) : simulator_(simulator) {}

    // A new run; `stateFaultBase` set: once the job is closed its state
    // replies under that path are malformed, once.
    void expectRun(std::optional<std::string> stateFaultBase) {
        std::lock_guard lock(mutex_);
        endings_.clear();
        jobId_.clear();
        timeouts_ = 0;
        errors_ = 0;
        stateFaultBase_ = std::move(stateFaultBase);
    }
    bool ended() const {
        std::lock_guard lock(mutex_);
        return !endings_.empty();
    }
    std::vector<Step> endings() const {
        std::lock_guard lock(mutex_);
        return endings_;
    }
    int timeouts() const {
        std::lock_guard lock(mutex_);
        return timeouts_;
    }
    int errors() const {
        std::lock_guard lock(mutex_);
        return errors_;
    }

    void printJobStatusChange(const std::shared_ptr<PrintJobDelegateArguments>& a) override {
        const auto step = a->status();
        if (step == Step::UploadProgress) return;
        std::lock_guard lock(mutex_);
        if (a->job() && a->job()->JobId()) jobId_ = *a->job()->JobId();
        if (step == Step::JobClosed && stateFaultBase_ && !jobId_.empty()) {
            // The task waits five seconds before its first state request:
            // the fault is in place before it asks.
            simulator_.scriptFault(*stateFaultBase_ + "/job/" + jobId_,
                                   sim::SimFault::replacingBody("<response><header><status>0</sta"));
        }
        if (step == Step::JobCreated || step == Step::FilesUploaded || step == Step::JobClosed) return;
        endings_.push_back(step);
    }
    void connectionTimeout(const platform::Error&) override {
        std::lock_guard lock(mutex_);
        ++timeouts_;
    }
    void connectionError(const platform::Error&) override {
        std::lock_guard lock(mutex_);
        ++errors_;
    }

private:
    sim::CloudSimulator& simulator_;
    mutable std::mutex mutex_;
    std::vector<Step> endings_;
    std::string jobId_;
    int timeouts_ = 0;
    int errors_ = 0;
    std::optional<std::string> stateFaultBase_;
};

// A client waiting on its socket holds the manual clock still, so the idle
// time-out of a request the simulator stalls would never fall due: while a
// request is stalled and the job has not ended, this moves the clock on a
// second at a time, giving the client's loop a moment of real time to see
// each second. At the end it releases the stalled requests (answered to a
// client long gone), so that no server thread stays held.
class StallDriver {
public:
    StallDriver(sim::CloudSimulator& simulator, std::shared_ptr<platform::ManualClock> clock,
                std::function<bool()> ended)
        : simulator_(simulator), clock_(std::move(clock)), ended_(std::move(ended)) {
        if (clock_) thread_ = std::thread([this] { drive(); });
    }
    ~StallDriver() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        simulator_.releaseStalls();
    }
    StallDriver(const StallDriver&) = delete;
    StallDriver& operator=(const StallDriver&) = delete;

private:
    void drive() {
        // A little more than the run loops' polling slice under a manual
        // clock, so that a waiting client turns at least once per second.
        constexpr auto kSettle = std::chrono::milliseconds(20);
        while (!stop_) {
            if (simulator_.stalledCount() == 0 || ended_()) {
                std::this_thread::yield();
                continue;
            }
            clock_->advance(platform::seconds(1));
            const auto until = std::chrono::steady_clock::now() + kSettle;
            while (!stop_ && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        }
    }

    sim::CloudSimulator& simulator_;
    std::shared_ptr<platform::ManualClock> clock_;
    std::function<bool()> ended_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Scripts the job's fault at the simulator before the job is printed (the
// malformed state reply is scripted by the listener, once the job is
// closed).
void scriptFault(sim::CloudSimulator& simulator, SoakFault fault, const std::string& base, bool enterprise) {
    const int perAttempt = requestsPerAttempt(enterprise);
    switch (fault) {
        case SoakFault::DropOnce:
        case SoakFault::DropBoth: {
            // The service takes the whole file and then cuts its answer: the
            // client cannot tell the file arrived.
            auto dropped = sim::SimFault::droppingAfter(30);
            dropped.times = fault == SoakFault::DropOnce ? perAttempt : 2 * perAttempt;
            simulator.scriptFault(base + "/job/J", dropped);
            break;
        }
        case SoakFault::CloseFails:
            // A server error is no transport error: the client reads the
            // reply once, and it holds no job.
            simulator.scriptFault(base + "/job/process/",
                                  sim::SimFault::serverError(500, sim::kStatusServerError));
            break;
        case SoakFault::CloseStalls: {
            auto stalled = sim::SimFault::stalling();
            stalled.times = perAttempt;
            simulator.scriptFault(base + "/job/process/", stalled);
            break;
        }
        default:
            break;
    }
}

// One place to print to: a directory, its service, and the path its job
// requests take at the simulator.
struct Destination {
    std::shared_ptr<LMDirectory> directory;
    std::shared_ptr<Service> service;
    std::string base;
};

std::string runTag() {
    static std::atomic<int> runs{0};
    return std::to_string(::getpid()) + "-" + std::to_string(++runs);
}

// A directory of the type at the address, with a signed-in account.
std::shared_ptr<LMDirectory> signedInDirectory(const std::shared_ptr<LMManagedObjectContext>& context,
                                               const std::string& type, const std::string& id,
                                               const std::string& address) {
    auto account = context->insertNew<UserAccount>();
    account->setUserTag("tag-" + id);
    account->setPinMigrated(true);
    auto directory = context->insertNew<LMDirectory>();
    directory->setDirectoryId(id);
    directory->setType(type);
    directory->setDirectoryUrl(address);
    directory->setUserAccount(account);
    return directory;
}

// A partner directory talking through a public directory of its own, and an
// enterprise directory, each with one service.
std::optional<std::vector<Destination>> makeDestinations(
    const std::string& cloud, const std::shared_ptr<LMManagedObjectContext>& context) {
    const auto tag = runTag();
    auto ppl = signedInDirectory(context, "PPL", "ppl-soak-" + tag, cloud + "/ppl");
    auto partner = context->insertNew<LMDirectory>();
    partner->setDirectoryId("partner-soak-" + tag);
    partner->setType("PARTNER");
    partner->addDirectoryObject(ppl);
    auto enterprise = signedInDirectory(context, "ENTERPRISE", "enterprise-soak-" + tag, cloud + "/gd");
    std::vector<Destination> destinations;
    for (const auto& [directory, base] :
         {std::pair{partner, std::string("/ppl")}, std::pair{enterprise, std::string("/gd")}}) {
        auto service = context->insertNew<Service>();
        service->setServiceId("svc-" + directory->DirectoryId().value_or(""));
        service->setName("Soak printer");
        service->setDirectory(directory);
        destinations.push_back(Destination{directory, service, base});
    }
    if (!context->save()) return std::nullopt;
    return destinations;
}

std::shared_ptr<PrintableContentBase> writeContent(const std::filesystem::path& folder,
                                                   const std::string& name, std::size_t size,
                                                   PrintableContentType type) {
    const auto path = folder / name;
    std::ofstream out(path, std::ios::binary);
    const std::string bytes(size, 's');
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    auto item = std::make_shared<PrintableContentBase>();
    item->setFileName(name);
    item->setUrl(path);
    item->setType(type);
    return item;
}

// Photos, a PDF, or a photo and a PDF, by turn.
std::vector<std::shared_ptr<PrintableContentBase>> filesOfJob(int job) {
    const auto folder = platform::FileManagerPaths::libraryDirectory() / "Print" /
                        ("soak-" + runTag() + "-" + std::to_string(job));
    std::filesystem::create_directories(folder);
    switch (job % 3) {
        case 0:
            return {writeContent(folder, "photo-1.jpg", 20000, PrintableContentType::Image),
                    writeContent(folder, "photo-2.png", 30000, PrintableContentType::Image)};
        case 1:
            return {writeContent(folder, "document.pdf", 50000, PrintableContentType::PDF)};
        default:
            return {writeContent(folder, "photo.jpg", 20000, PrintableContentType::Image),
                    writeContent(folder, "document.pdf", 50000, PrintableContentType::PDF)};
    }
}

bool isFailure(Step step) {
    return step == Step::CreateFailed || step == Step::UploadFailed || step == Step::CloseFailed ||
           step == Step::JobCancelled;
}

// The store against the service: every job it created stored once, with
// as many files as it listed; nothing else stored since `storedBefore`.
void checkStore(sim::CloudSimulator& simulator, std::size_t storedBefore, SoakReport& report) {
    std::map<std::string, std::size_t> created;
    {
        std::lock_guard lock(simulator.state().mutex);
        for (const auto& [id, job] : simulator.state().print.jobs) created[id] = job.files.size();
    }
    auto context = DataModelService::sharedDataModelService().newPrivateContext();
    const auto stored = DataAccessHelper::getJobHistoryOnContext(context);
    if (stored.size() - storedBefore != created.size()) {
        report.problems.push_back("the store gained " + std::to_string(stored.size() - storedBefore) +
                                  " jobs, the service created " + std::to_string(created.size()));
    }
    std::set<std::string> seen;
    for (const auto& job : stored) {
        const auto id = job->JobId().value_or("");
        const auto found = created.find(id);
        if (found == created.end()) continue;
        if (!seen.insert(id).second) report.problems.push_back("job " + id + " is stored twice");
        if (job->Files().size() != found->second) {
            report.problems.push_back("job " + id + " has " + std::to_string(job->Files().size()) +
                                      " files stored, " + std::to_string(found->second) + " created");
        }
    }
    for (const auto& [id, files] : created) {
        if (!seen.count(id)) report.problems.push_back("job " + id + " is not stored");
    }
}

// The simulator serves from this process: its threads close a
// connection's socket on their own time after the client let go (a stalled
// close is answered only once the client gave up), so a sample may catch
// one on its way out. A sample above the one before is read again for a
// moment and the lowest reading kept; a leak stays and still shows. The
// first sample keeps the lowest of a few readings.
ProcessSample settledSample(int job, const std::optional<ProcessSample>& before) {
    constexpr auto kSettleWindow = std::chrono::milliseconds(500);
    constexpr auto kFirstWindow = std::chrono::milliseconds(20);
    const auto until = std::chrono::steady_clock::now() + (before ? kSettleWindow : kFirstWindow);
    auto sample = sampleProcess(job);
    const auto settled = [&] {
        return before && sample.descriptors <= before->descriptors && sample.threads <= before->threads;
    };
    while (!settled() && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
        const auto again = sampleProcess(job);
        sample.descriptors = std::min(sample.descriptors, again.descriptors);
        sample.threads = std::min(sample.threads, again.threads);
    }
    return sample;
}

}  // namespace

const char* faultName(SoakFault fault) {
    switch (fault) {
        case SoakFault::None:
            return "none";
        case SoakFault::DropOnce:
            return "upload answer dropped once";
        case SoakFault::DropBoth:
            return "upload answers dropped twice";
        case SoakFault::CloseFails:
            return "HTTP 500 on the close";
        case SoakFault::CloseStalls:
            return "close stalled past the time-out";
        case SoakFault::MalformedState:
            return "malformed state reply";
    }
    return "?";
}

SoakFault faultOfJob(int job, bool inject) {
    if (!inject || job < 0) return SoakFault::None;
    // The last job of a ten goes to the enterprise directory, the one before
    // it to the partner directory: every other ten the faulted job moves,
    // so that over ten tens each kind meets both.
    const int ten = job / 10;
    if (job % 10 != 9 - ten % 2) return SoakFault::None;
    return kSoakFaults[static_cast<std::size_t>(ten) % std::size(kSoakFaults)];
}

std::string expectedEnding(SoakFault fault) {
    return endingText(endingSteps(fault));
}

ProcessSample sampleProcess(int job) {
    ProcessSample sample;
    sample.job = job;
    long pages = 0;
    long resident = 0;
    if (std::ifstream statm("/proc/self/statm"); statm >> pages >> resident)
        sample.residentKb = resident * (::sysconf(_SC_PAGESIZE) / 1024);
    // The folder's own descriptor, open while it is read, is not counted.
    sample.descriptors = entriesIn("/proc/self/fd") - 1;
    sample.threads = entriesIn("/proc/self/task");
    return sample;
}

SoakReport runSoak(sim::CloudSimulator& simulator, const SoakOptions& options,
                   const std::function<void(const ProcessSample&)>& onSample) {
    SoakReport report;
    auto& facade = KVLumoraService::sharedKVLumoraService();
    auto listener = std::make_shared<SoakListener>(simulator);
    facade.addDelegate(listener);
    auto context = DataModelService::sharedDataModelService().newPrivateContext();
    const auto storedBefore = DataAccessHelper::getJobHistoryOnContext(context).size();
    const auto destinations = makeDestinations(simulator.baseUrl(), context);
    if (!destinations) {
        report.problems.push_back("cannot save the directories");
        facade.deleteDelegate(listener);
        return report;
    }
    auto& loop = platform::RunLoop::main();
    auto& queue = facade.jobPrintQueue();
    // A notification on a worker does not wake the loop: a tick looks again.
    const auto tick = loop.addTimer(platform::milliseconds(50), true, [] {});
    const auto manualClock = std::dynamic_pointer_cast<platform::ManualClock>(platform::Runtime::clockPtr());
    for (int job = 0; job < options.jobs; ++job) {
        const bool enterprise = job % 2 == 1;
        const auto& destination = (*destinations)[enterprise ? 1 : 0];
        const auto fault = faultOfJob(job, options.injectFaults);
        scriptFault(simulator, fault, destination.base, enterprise);
        listener->expectRun(fault == SoakFault::MalformedState ? std::optional(destination.base)
                                                               : std::nullopt);
        auto args = std::make_shared<PrintArguments>();
        args->setDirectory(destination.directory);
        args->setService(destination.service);
        args->setFiles(filesOfJob(job));
        bool ended = false;
        {
            std::optional<StallDriver> driver;
            if (fault == SoakFault::CloseStalls)
                driver.emplace(simulator, manualClock, [&listener] { return listener->ended(); });
            facade.printToService(args);
            // The print task's upload queue, its worker thread and that
            // thread's loop go with the task, which its queue's worker lets
            // go only after the queue counts it done: the sample waits for
            // the task itself to be gone.
            std::vector<std::weak_ptr<platform::Operation>> printing;
            for (const auto& operation : queue.operations()) printing.push_back(operation);
            ended = loop.runUntil(
                [&] {
                    return listener->ended() && queue.operationCount() == 0 &&
                           std::all_of(printing.begin(), printing.end(),
                                       [](const auto& operation) { return operation.expired(); });
                },
                std::chrono::hours(2));
        }
        ++report.jobs;
        const auto endings = listener->endings();
        const auto ending = endingText(endings);
        auto& tally = report.faults[fault];
        ++tally.jobs;
        ++tally.endings[ending];
        tally.timeoutsHeard += listener->timeouts();
        tally.errorsHeard += listener->errors();
        const std::string which = "job " + std::to_string(job + 1);
        if (!ended || endings.empty()) {
            report.problems.push_back(which + " did not end");
        } else if (endings.front() == Step::JobReady) {
            ++report.ready;
        } else if (isFailure(endings.front())) {
            ++report.failedReported;
        } else {
            report.problems.push_back(which + " ended with " + std::string(statusName(endings.front())));
        }
        if (ended && ending != expectedEnding(fault)) {
            report.problems.push_back(which + " (fault: " + faultName(fault) + ") ended " + ending +
                                      ", not " + expectedEnding(fault));
        }
        // The log keeps every body: emptied, so the samples see the facade.
        simulator.clearLog();
        if (job + 1 >= options.sampleFrom) {
            report.samples.push_back(settledSample(
                job + 1, report.samples.empty() ? std::nullopt : std::optional(report.samples.back())));
            if (onSample) onSample(report.samples.back());
        }
    }
    loop.cancelTimer(tick);
    facade.deleteDelegate(listener);
    checkStore(simulator, storedBefore, report);
    return report;
}

std::vector<std::string> resourceGrowth(const std::vector<ProcessSample>& samples, int slack) {
    std::vector<std::string> problems;
    if (samples.size() < 2) return problems;
    const auto& first = samples.front();
    const auto& last = samples.back();
    if (last.descriptors > first.descriptors + slack) {
        problems.push_back("open descriptors grew from " + std::to_string(first.descriptors) + " to " +
                           std::to_string(last.descriptors));
    }
    if (last.threads > first.threads + slack) {
        problems.push_back("threads grew from " + std::to_string(first.threads) + " to " +
                           std::to_string(last.threads));
    }
    return problems;
}

}  // namespace lumora::soak
