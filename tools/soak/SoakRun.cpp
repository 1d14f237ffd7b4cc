#include "tools/soak/SoakRun.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Runtime/RunLoop.h"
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

// The faults one job in ten meets, in turn. A stall past the time-out is
// not among them: on the manual clock a client waiting on its socket holds
// time still, so no time-out ever falls due.
enum class Fault { None, DropMidUpload, CloseFails, MalformedState };

Fault faultOfJob(int job, bool inject) {
    if (!inject || job % 10 != 9) return Fault::None;
    switch ((job / 10) % 3) {
        case 0:
            return Fault::DropMidUpload;
        case 1:
            return Fault::CloseFails;
        default:
            return Fault::MalformedState;
    }
}

// Follows one run at a time: its last step, its job, and whether it ended.
// Notifications come on the print task's thread.
class SoakListener : public KVLumoraServiceProtocol {
public:
    explicit SoakListener(test::CloudSimulator& simulator) : simulator_(simulator) {}

    // A new run; `stateFaultBase` set: once the job is closed its state
    // replies under that path are malformed, once.
    void expectRun(std::optional<std::string> stateFaultBase) {
        std::lock_guard lock(mutex_);
        ended_ = false;
        last_.reset();
        jobId_.clear();
        stateFaultBase_ = std::move(stateFaultBase);
    }
    bool ended() const {
        std::lock_guard lock(mutex_);
        return ended_;
    }
    std::optional<Step> last() const {
        std::lock_guard lock(mutex_);
        return last_;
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
                                   test::SimFault::replacingBody("<response><header><status>0</sta"));
        }
        if (step == Step::JobCreated || step == Step::FilesUploaded || step == Step::JobClosed) return;
        // A failing run may post twice (its cancel, then the failure): the
        // failure is what it ended with.
        if (!last_ || *last_ == Step::JobCancelled) last_ = step;
        ended_ = true;
    }

private:
    test::CloudSimulator& simulator_;
    mutable std::mutex mutex_;
    bool ended_ = false;
    std::optional<Step> last_;
    std::string jobId_;
    std::optional<std::string> stateFaultBase_;
};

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
void checkStore(test::CloudSimulator& simulator, std::size_t storedBefore, SoakReport& report) {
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

}  // namespace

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

SoakReport runSoak(test::CloudSimulator& simulator, const SoakOptions& options,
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
    for (int job = 0; job < options.jobs; ++job) {
        const auto& destination = (*destinations)[static_cast<std::size_t>(job % 2)];
        const auto fault = faultOfJob(job, options.injectFaults);
        if (fault == Fault::DropMidUpload) {
            // Up to two upload answers are cut halfway (in runs so far the
            // facade met one and sent the file again).
            auto dropped = test::SimFault::droppingAfter(30);
            dropped.times = 2;
            simulator.scriptFault(destination.base + "/job/J", dropped);
        } else if (fault == Fault::CloseFails) {
            simulator.scriptFault(destination.base + "/job/process/", test::SimFault::status(500));
        }
        listener->expectRun(fault == Fault::MalformedState ? std::optional(destination.base) : std::nullopt);
        auto args = std::make_shared<PrintArguments>();
        args->setDirectory(destination.directory);
        args->setService(destination.service);
        args->setFiles(filesOfJob(job));
        facade.printToService(args);
        const bool ended = loop.runUntil([&] { return listener->ended() && queue.operationCount() == 0; },
                                         std::chrono::hours(2));
        ++report.jobs;
        const auto last = listener->last();
        const std::string which = "job " + std::to_string(job + 1);
        if (!ended || !last) {
            report.problems.push_back(which + " did not end");
        } else if (*last == Step::JobReady) {
            ++report.ready;
        } else if (isFailure(*last)) {
            ++report.failedReported;
        } else {
            report.problems.push_back(which + " ended with " + std::string(statusName(*last)));
        }
        // A job without a fault that would stop it ends ready.
        if (last && *last != Step::JobReady && fault != Fault::DropMidUpload && fault != Fault::CloseFails)
            report.problems.push_back(which + " met no stopping fault and ended " +
                                      std::string(statusName(*last)));
        // The log keeps every body: emptied, so the samples see the facade.
        simulator.clearLog();
        if (job + 1 >= options.sampleFrom) {
            report.samples.push_back(sampleProcess(job + 1));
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
