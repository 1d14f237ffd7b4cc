// A 256 MiB file downloaded from the Dropbox simulator by the Dropbox client
// into a job folder, and by the curl command-line tool from the same
// simulator, in the same run. BM_DropboxDownloadRatio times the two in turn
// (wall time: a download is what the person waits for); `ratio` is ours over
// curl's, and rss_growth_mib the process's peak resident memory during our
// downloads over that before the first (the client streams to the file).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Platform/CloudStorage/Box/BoxClient.h"
#include "Platform/CloudStorage/Box/BoxSession.h"
#include "Platform/CloudStorage/Dropbox/DropboxRestClient.h"
#include "Platform/CloudStorage/Dropbox/DropboxSession.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Platform/Runtime/MainThread.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "Simulator/BoxSimulator.h"
#include "Simulator/DropboxSimulator.h"
#include "bench/Steady.h"

namespace {

constexpr std::uint64_t kDropboxBenchBytes = 256ull * 1024 * 1024;

std::int64_t dropboxStatusKib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + std::string(field).size());
    }
    return 0;
}

// Wall seconds a piece of work takes (a download is what the person waits
// for).
template <class Work>
double wallSecondsOf(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// An empty job folder for the next download.
void freshJobFolder(const std::filesystem::path& job) {
    std::filesystem::remove_all(job);
    std::filesystem::create_directories(job);
}

// The simulator with the big file, a linked session and the files curl
// reads its certificate and headers from (never the command line).
struct DropboxBench {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "lumora-bench-dropbox";
    std::unique_ptr<lumora::sim::DropboxSimulator> sim;
    std::shared_ptr<platform::DropboxSession> session;
    std::optional<std::string> stored;
    bool ready = false;

    DropboxBench() {
        platform::Runtime::adoptMainThread();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "sim");
        lumora::sim::DropboxSimulator::Options options;
        options.root = folder / "sim";
        options.keepRequestLog = false;
        sim = std::make_unique<lumora::sim::DropboxSimulator>(options);
        sim->addLargeFile("/Big/film.pdf", kDropboxBenchBytes);
        if (!sim->start()) return;
        platform::TlsTrustHook::addTrustedCertificatesPem(sim->certificatePem());
        std::ofstream(folder / "ca.pem") << sim->certificatePem();
        platform::DropboxSession::Configuration c;
        c.appKey = sim->options().appKey;
        c.baseAddress = sim->baseUrl();
        platform::DropboxSession::CredentialStore store;
        store.load = [this] { return stored; };
        store.store = [this](const std::optional<std::string>& v) {
            stored = v;
            return true;
        };
        session = std::make_shared<platform::DropboxSession>(c, store);
        const auto page = session->beginSignIn();
        const auto answer = page ? sim->answerSignIn(*page, true) : std::nullopt;
        if (!answer || !session->handleOpenURL(*answer) || !session->isLinked()) return;
        std::ofstream headers(folder / "headers.txt");
        headers << "Authorization: Bearer " << session->accessToken() << "\n"
                << "Dropbox-API-Arg: {\"path\":\"/Big/film.pdf\"}\n";
        ready = true;
    }
    ~DropboxBench() {
        if (sim) sim->stop();
        std::filesystem::remove_all(folder);
    }
};

struct DownloadWatcher : platform::DropboxRestClientDelegate {
    bool done = false;
    bool ok = false;
    void restClientLoadedFile(platform::DropboxRestClient&, const std::string&, const std::string&,
                              const platform::DropboxMetadataPtr&) override {
        done = ok = true;
    }
    void restClientLoadFileFailedWithError(platform::DropboxRestClient&, const platform::Error&) override {
        done = true;
    }
};

void BM_DropboxDownloadRatio(benchmark::State& state) {
    static DropboxBench bench;
    if (!bench.ready) {
        state.SkipWithError("Dropbox simulator not ready");
        return;
    }
    const auto baseline = dropboxStatusKib("VmRSS:");
    double growthMib = 0;
    const auto job = bench.folder / "job";
    // An empty body said as such (Content-Length: 0, no form type), as the
    // client sends it: a POST without a length leaves the server reading
    // until its time-out.
    const std::string curlCommand =
        "curl -sS --data-binary '' -H 'Content-Type:' --cacert " + (bench.folder / "ca.pem").string() +
        " -H @" + (bench.folder / "headers.txt").string() + " -o " + (job / "curl.pdf").string() + " " +
        bench.sim->baseUrl() + "/2/files/download";
    state.counters["ratio"] = lumora::bench::alternatingRatio(
        state,
        [&] {
            freshJobFolder(job);
            DownloadWatcher watcher;
            platform::DropboxRestClient client(bench.session);
            client.setDelegate(&watcher);
            const double seconds = wallSecondsOf([&] {
                client.loadFile("/Big/film.pdf", (job / "film.pdf").string());
                platform::RunLoop::main().runUntil([&] { return watcher.done; }, platform::seconds(600));
            });
            if (!watcher.ok || std::filesystem::file_size(job / "film.pdf") != kDropboxBenchBytes)
                state.SkipWithError("download failed");
            growthMib =
                std::max(growthMib, static_cast<double>(dropboxStatusKib("VmHWM:") - baseline) / 1024.0);
            return seconds;
        },
        [&] {
            freshJobFolder(job);
            const double seconds = wallSecondsOf([&] {
                if (std::system(curlCommand.c_str()) != 0) state.SkipWithError("curl failed");
            });
            return seconds;
        });
    state.counters["rss_growth_mib"] = growthMib;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * kDropboxBenchBytes));
}
BENCHMARK(BM_DropboxDownloadRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

// The Box half: the same 256 MiB file from the Box simulator by the Box
// client (its content through the service's redirect to the download
// address) and by curl following that redirect. BM_BoxDownloadRatio reports
// `ratio` (ours over curl's) and rss_growth_mib as above.

namespace {

// The simulator with the big file, a signed-in session and the files curl
// reads its certificate and headers from (never the command line).
struct BoxBench {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "lumora-bench-box";
    std::unique_ptr<lumora::sim::BoxSimulator> sim;
    platform::BoxSession session;
    std::string fileId;
    bool ready = false;

    BoxBench() {
        platform::Runtime::adoptMainThread();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "sim");
        lumora::sim::BoxSimulator::Options options;
        options.root = folder / "sim";
        sim = std::make_unique<lumora::sim::BoxSimulator>(options);
        fileId = sim->addLargeFile("/Big/film.pdf", kDropboxBenchBytes);
        if (!sim->start()) return;
        platform::TlsTrustHook::addTrustedCertificatesPem(sim->certificatePem());
        std::ofstream(folder / "ca.pem") << sim->certificatePem();
        session.setClientId(sim->options().clientId);
        session.setClientSecret(sim->options().clientSecret);
        session.setBaseAddress(sim->baseUrl());
        const auto answer = sim->answerSignIn(session.authorizeURL(), true);
        if (!answer) return;
        session.performAuthorizationCodeGrant(*answer);
        platform::RunLoop::main().runUntil([&] { return session.isAuthorized(); }, platform::seconds(60));
        if (!session.isAuthorized()) return;
        std::ofstream headers(folder / "headers.txt");
        headers << "Authorization: Bearer " << session.accessToken() << "\n";
        ready = true;
    }
    ~BoxBench() {
        if (sim) sim->stop();
        std::filesystem::remove_all(folder);
    }
};

void BM_BoxDownloadRatio(benchmark::State& state) {
    static BoxBench bench;
    if (!bench.ready) {
        state.SkipWithError("Box simulator not ready");
        return;
    }
    const auto baseline = dropboxStatusKib("VmRSS:");
    double growthMib = 0;
    const auto job = bench.folder / "job";
    const std::string curlCommand = "curl -sS -L --cacert " + (bench.folder / "ca.pem").string() + " -H @" +
                                    (bench.folder / "headers.txt").string() + " -o " +
                                    (job / "curl.pdf").string() + " " + bench.sim->baseUrl() + "/2.0/files/" +
                                    bench.fileId + "/content";
    platform::BoxClient client(bench.session);
    state.counters["ratio"] = lumora::bench::alternatingRatio(
        state,
        [&] {
            freshJobFolder(job);
            std::atomic<int> outcome{0};  // 1: done, 2: failed
            const double seconds = wallSecondsOf([&] {
                client.downloadFile(
                    bench.fileId, job / "film.pdf", static_cast<std::int64_t>(kDropboxBenchBytes),
                    // The answers come on the client's thread; the main
                    // loop hears them as a person's screen would.
                    [&](const std::string&, std::int64_t) {
                        platform::dispatchAsyncMain([&] { outcome = 1; });
                    },
                    [&](const platform::Error&) { platform::dispatchAsyncMain([&] { outcome = 2; }); }, {});
                platform::RunLoop::main().runUntil([&] { return outcome.load() != 0; },
                                                   platform::seconds(600));
            });
            if (outcome != 1 || std::filesystem::file_size(job / "film.pdf") != kDropboxBenchBytes)
                state.SkipWithError("download failed");
            growthMib =
                std::max(growthMib, static_cast<double>(dropboxStatusKib("VmHWM:") - baseline) / 1024.0);
            return seconds;
        },
        [&] {
            freshJobFolder(job);
            return wallSecondsOf([&] {
                if (std::system(curlCommand.c_str()) != 0) state.SkipWithError("curl failed");
            });
        });
    state.counters["rss_growth_mib"] = growthMib;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * kDropboxBenchBytes));
}
BENCHMARK(BM_BoxDownloadRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
