// A 256 MiB file uploaded through the upload task (head, file streamed from
// disk, tail), and with the curl command-line tool, to the same receiver in
// the same run. The job is made by the cloud-service simulator; the file
// goes to a sink that discards the body at memory speed and answers the
// cloud's reply, so that the figure is the uploader's and not the
// receiver's (the simulator parses and keeps every body). Both run in a
// child process (this program started again), so that nothing they hold
// counts against the uploader's memory. Each benchmark reports
// rss_growth_mib: the uploader's peak resident memory during an upload over
// that before the first (curl's: its whole peak). BM_UploadThroughputRatio
// times the two in turn.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Net/Reachability.h"
#include "Platform/Runtime/Runtime.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Tasks/Jobs/ContentUploadTask.h"
#include "Services/Tasks/Jobs/PPLCreateJobTask.h"
#include "Services/Tasks/Jobs/PrintArguments.h"
#include "Simulator/CloudSimulator.h"
#include "Simulator/SimTypes.h"
#include "bench/Steady.h"
#include "bench/UploadSink.h"

extern char** environ;

namespace {

constexpr const char* kSimulatorChild = "LUMORA_BENCH_UPLOAD_SIMULATOR";

// The child: serve until standard input ends, dropping the simulator's
// request log as it goes. Prints the simulator's port and the sink's.
struct SimulatorChild {
    SimulatorChild() {
        if (std::getenv(kSimulatorChild) == nullptr) return;
        lumora::test::CloudSimulator simulator;
        if (!simulator.start()) std::_Exit(1);
        // The reply to an upload: accepted, the job left as it is.
        lumora::bench::UploadSink sink(
            lumora::test::renderCloudReply(lumora::test::CloudHeader{}, "<body><jobs/></body>"));
        if (!sink.start()) std::_Exit(1);
        std::printf("%d %d\n", simulator.port(), sink.port());
        std::fflush(stdout);
        pollfd input{STDIN_FILENO, POLLIN, 0};
        char byte = 0;
        for (;;) {
            if (::poll(&input, 1, 200) > 0 && ::read(STDIN_FILENO, &byte, 1) <= 0) break;
            simulator.clearLog();
        }
        sink.stop();
        simulator.stop();
        std::_Exit(0);
    }
} simulatorChild;

std::int64_t statusKib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + std::string(field).size());
    }
    return 0;
}

// Peak resident memory from here on: the kernel's high-water mark restarts.
void resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

class Upload {
public:
    static Upload& shared(std::size_t mib) {
        static Upload upload(mib);
        return upload;
    }

    // Where the file goes.
    std::string address() const { return "http://127.0.0.1:" + std::to_string(sinkPort_); }
    const std::filesystem::path& source() const { return source_; }
    std::uint64_t size() const { return size_; }
    bool ready() const { return file_ != nullptr; }

    // The job's file row, its local copy in place again (the task removes
    // it once sent).
    std::shared_ptr<lumora::FileInfo> freshFile() {
        std::error_code ignored;
        std::filesystem::remove(copy_, ignored);
        std::filesystem::create_hard_link(source_, copy_);
        auto context = lumora::DataModelService::sharedDataModelService().newPrivateContext();
        auto file = context->sameObject(file_);
        file->setUrl(copy_.string());
        file->setStatus("PARTIAL");
        if (!context->save()) throw std::runtime_error("cannot save the upload's file row");
        return file;
    }
    const std::shared_ptr<lumora::LMDirectory>& directory() const { return directory_; }
    const std::shared_ptr<lumora::PrintArguments>& args() const { return args_; }

    ~Upload() {
        if (child_ > 0) {
            ::close(toChild_);
            ::waitpid(child_, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

private:
    explicit Upload(std::size_t mib) : size_(static_cast<std::uint64_t>(mib) << 20) {
        folder_ =
            std::filesystem::temp_directory_path() / ("lumora-bench-upload-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_ / "data");
        ::setenv("LUMORA_DATA_ROOT", (folder_ / "data").c_str(), 1);
        platform::Runtime::adoptMainThread();
        platform::Reachability::resetSimulation();
        if (!startSimulator()) return;
        source_ = folder_ / "source.bin";
        copy_ = folder_ / "print.bin";
        writeSource();
        createJob();
    }

    bool startSimulator() {
        // Close-on-exec: the write end of the child's input must stay in
        // this process alone (not in the child, nor in any curl started
        // later), or the child never sees its input end.
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return false;
        child_ = ::fork();
        if (child_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::setenv(kSimulatorChild, "1", 1);
            char* argv[] = {const_cast<char*>("/proc/self/exe"), nullptr};
            ::execve("/proc/self/exe", argv, environ);
            std::_Exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        toChild_ = in[1];
        char line[64] = {};
        const auto got = ::read(out[0], line, sizeof line - 1);
        ::close(out[0]);
        if (got <= 0 || std::sscanf(line, "%d %d", &simulatorPort_, &sinkPort_) != 2) return false;
        return simulatorPort_ > 0 && sinkPort_ > 0;
    }

    void writeSource() {
        std::ofstream out(source_, std::ios::binary);
        std::vector<char> block(1 << 20);
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
        for (std::uint64_t written = 0; written < size_; written += block.size())
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }

    void createJob() {
        auto context = lumora::DataModelService::sharedDataModelService().newPrivateContext();
        auto ppl = context->insertNew<lumora::LMDirectory>();
        ppl->setDirectoryId("ppl-bench");
        ppl->setType("PPL");
        ppl->setDirectoryUrl("http://127.0.0.1:" + std::to_string(simulatorPort_) + "/ppl");
        auto account = context->insertNew<lumora::UserAccount>();
        account->setUserTag("tag-bench");
        account->setPinMigrated(true);
        ppl->setUserAccount(account);
        directory_ = context->insertNew<lumora::LMDirectory>();
        directory_->setDirectoryId("partner-bench");
        directory_->setType("PARTNER");
        directory_->addDirectoryObject(ppl);
        auto service = context->insertNew<lumora::Service>();
        service->setServiceId("svc-bench");
        service->setDirectory(directory_);
        if (!context->save()) throw std::runtime_error("cannot save the bench service");

        std::filesystem::create_hard_link(source_, copy_);
        auto content = std::make_shared<lumora::PrintableContentBase>();
        content->setFileName("print.bin");
        content->setUrl(copy_);
        args_ = std::make_shared<lumora::PrintArguments>();
        args_->setService(service);
        args_->setDirectory(directory_);
        args_->setFiles({content});
        auto executor = lumora::Task::taskExecutorForThisTask<lumora::PPLCreateJobTask>();
        auto create = executor->taskAs<lumora::PPLCreateJobTask>();
        create->setDirectory(directory_);
        create->setArgs(args_);
        create->setArguments(args_);
        executor->start();
        if (create->job() && !create->job()->Files().empty()) file_ = create->job()->Files().front();
        // The job exists: its files go to the sink from here on.
        ppl->setDirectoryUrl(address() + "/ppl");
        context->save();
        context_ = context;
    }

    std::uint64_t size_;
    std::filesystem::path folder_;
    std::filesystem::path source_;
    std::filesystem::path copy_;
    pid_t child_ = -1;
    int toChild_ = -1;
    int simulatorPort_ = 0;
    int sinkPort_ = 0;
    std::shared_ptr<lumora::LMManagedObjectContext> context_;
    std::shared_ptr<lumora::LMDirectory> directory_;
    std::shared_ptr<lumora::PrintArguments> args_;
    std::shared_ptr<lumora::FileInfo> file_;
};

// One upload through the upload task: the job's file in place again and a
// fresh task, made before the clock starts.
class TaskUpload {
public:
    explicit TaskUpload(Upload& upload)
        : executor_(lumora::Task::taskExecutorForThisTask<lumora::PPLContentUploadTask>()) {
        auto task = executor_->taskAs<lumora::PPLContentUploadTask>();
        task->setDirectory(upload.directory());
        task->setFile(upload.freshFile());
        task->setArgs(upload.args());
        task->setArguments(upload.args());
    }

    // Runs the upload; false when the task gave up. growthMib: the largest
    // peak resident memory of an upload so far over baselineKib, the
    // resident memory before the first (what one upload holds, and what
    // the uploads kept).
    bool run(std::int64_t baselineKib, double& growthMib) {
        resetPeak();
        executor_->start();
        growthMib = std::max(growthMib, static_cast<double>(statusKib("VmHWM:") - baselineKib) / 1024.0);
        return !executor_->isCancelled();
    }

private:
    std::shared_ptr<lumora::TaskExecutor> executor_;
};

void BM_UploadTask(benchmark::State& state) {
    auto& upload = Upload::shared(static_cast<std::size_t>(state.range(0)));
    if (!upload.ready()) {
        state.SkipWithError("simulator or job not ready");
        return;
    }
    const auto baseline = statusKib("VmRSS:");
    double growthMib = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TaskUpload task(upload);
        state.ResumeTiming();
        const bool ok = task.run(baseline, growthMib);
        if (!ok) state.SkipWithError("upload failed");
    }
    state.counters["rss_growth_mib"] = growthMib;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * upload.size()));
}
BENCHMARK(BM_UploadTask)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(lumora::bench::steadyLong);

// The file sent by the curl command-line tool as one form part, to the same
// place. curl's own peak resident memory goes to peakMib (the whole tool is
// the uploader there).
class CurlUpload {
public:
    explicit CurlUpload(const Upload& upload)
        : form_("print.bin=@" + upload.source().string() +
                ";filename=print.bin;type=application/octet-stream"),
          url_(upload.address() + "/ppl/job/J1") {}

    bool run(double& peakMib) const {
        const pid_t child = ::fork();
        if (child == 0) {
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, STDOUT_FILENO);
            ::execlp("curl", "curl", "-s", "-f", "-H", "Expect:", "-F", form_.c_str(), url_.c_str(),
                     static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        int status = 0;
        rusage usage{};
        ::wait4(child, &status, 0, &usage);
        peakMib = std::max(peakMib, static_cast<double>(usage.ru_maxrss) / 1024.0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    std::string form_;
    std::string url_;
};

void BM_CurlCli(benchmark::State& state) {
    auto& upload = Upload::shared(static_cast<std::size_t>(state.range(0)));
    if (!upload.ready()) {
        state.SkipWithError("simulator or job not ready");
        return;
    }
    const CurlUpload curl(upload);
    double growthMib = 0;
    for (auto _ : state) {
        if (!curl.run(growthMib)) state.SkipWithError("curl failed");
    }
    state.counters["rss_growth_mib"] = growthMib;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * upload.size()));
}
BENCHMARK(BM_CurlCli)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(lumora::bench::steadyLong);

using UploadBenchClock = std::chrono::steady_clock;

// The upload task against curl, the same file to the same sink, one after
// the other in each iteration (the one that goes first changing each time).
// Wall time: an upload's speed is what the person waits for. `ratio` is our
// time over curl's, so a throughput of at least 0.95 of curl's is a ratio of
// at most 1/0.95 (about 1.053); rss_growth_mib is our peak resident memory
// over that before the run, curl_peak_mib curl's own peak.
void BM_UploadThroughputRatio(benchmark::State& state) {
    auto& upload = Upload::shared(256);
    if (!upload.ready()) {
        state.SkipWithError("simulator or job not ready");
        return;
    }
    const CurlUpload curl(upload);
    const auto baseline = statusKib("VmRSS:");
    double ours = 0;
    double reference = 0;
    double growthMib = 0;
    double curlPeakMib = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        const auto runOurs = [&] {
            TaskUpload task(upload);
            const auto start = UploadBenchClock::now();
            const bool ok = task.run(baseline, growthMib);
            ours += std::chrono::duration<double>(UploadBenchClock::now() - start).count();
            if (!ok) state.SkipWithError("upload failed");
        };
        const auto runCurl = [&] {
            const auto start = UploadBenchClock::now();
            const bool ok = curl.run(curlPeakMib);
            reference += std::chrono::duration<double>(UploadBenchClock::now() - start).count();
            if (!ok) state.SkipWithError("curl failed");
        };
        lumora::bench::inTurn(oursFirst, runOurs, runCurl);
    }
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
    state.counters["rss_growth_mib"] = growthMib;
    state.counters["curl_peak_mib"] = curlPeakMib;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * upload.size()));
}
BENCHMARK(BM_UploadThroughputRatio)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(lumora::bench::steadyLong);

}  // namespace
