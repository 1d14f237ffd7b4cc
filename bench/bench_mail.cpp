// The IMAP reader's download of one 64 MiB message into a file, against
// libcurl's IMAP fetch of the same message by its URL, from the same private
// Dovecot over TLS in the same run (ratio: ours over libcurl's). The
// resident memory the reader adds while it fetches is reported too: the
// section streams to its file, so it stays far below the message's size.
// The decoding half (a 64 MiB message decoded with bounded memory) is in
// MailDecodeBench.h.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/pem.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

#include "Platform/Mail/ImapClient.h"
#include "Platform/Security/TrustStore.h"
#include "Simulator/Peers/DovecotPeer.h"
#include "Simulator/Peers/TempDir.h"
#include "Simulator/SelfSignedCertificate.h"
#include "bench/InboxListBench.h"
#include "bench/MailDecodeBench.h"
#include "bench/Steady.h"

namespace {

// Builds one large message on disk, serves it from a local IMAP server and times two clients that
// each download it to a file of their own. The fixture prepares the certificate, key, trust and
// message before it starts the server, because the server is handed their paths. Each download
// function does its own timing and returns seconds, and the benchmark hands both to the ratio
// helper. The reader's side also runs under a memory sampler.
constexpr std::size_t kMessageBytes = 64u * 1024 * 1024;

// Reads the status file word by word: a key other than VmRSS: has the rest of its line dropped, so
// the next word is again a key. Gives 0 if the entry is not found.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        std::getline(status, key);
    }
    return 0;
}

// The largest growth of the resident set over `work`, in MiB, sampled.
template <class Work>
double peakGrowthMiB(Work&& work) {
    // The figure covers the whole process, not just the work. Since the peak starts at this base,
    // the result is never negative: a base of 50,000 KiB and a highest sample of 58,192 give 8
    // MiB.
    const long base = residentKiB();
    std::atomic<long> peak{base};
    std::atomic<bool> done{false};
    std::thread sampler([&] {
        while (!done.load()) {
            const long now = residentKiB();
            // Only the sampler thread writes the peak, so a separate load and store lose no
            // update. A spike shorter than the 5 ms pause can go unseen.
            if (now > peak.load()) peak.store(now);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    work();
    done.store(true);
    sampler.join();
    return static_cast<double>(peak.load() - base) / 1024.0;
}

// Members are destroyed in reverse order, so the server goes before the folder that holds its
// files.
struct MailBench {
    lumora::peers::TempDir folder{"lumora-bench-mail"};
    lumora::sim::SelfSignedCertificate certificate;
    std::unique_ptr<lumora::peers::DovecotPeer> peer;

    MailBench() {
        std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
        const auto certFile = folder.path() / "server.crt";
        const auto keyFile = folder.path() / "server.key";
        // The temporary stream closes at the end of the statement, so the certificate is complete
        // before its path is used below.
        std::ofstream(certFile) << certificate.certificatePem();
        if (FILE* f = std::fopen(keyFile.c_str(), "w")) {
            // No cipher and no passphrase are given, so the key is written as unencrypted PEM.
            PEM_write_PrivateKey(f, certificate.key(), nullptr, nullptr, 0, nullptr, nullptr);
            std::fclose(f);
        }
        // This replaces the store shared by the whole process, leaving the bench certificate as
        // its one configured anchor; it must precede the first connection.
        platform::TrustStore::setShared(std::make_shared<platform::TrustStore>(
            platform::TrustStore::Options{.useSystemAnchors = false, .extraCaFiles = {certFile}}));
        const auto message = folder.path() / "big.eml";
        {
            // The inner block closes the stream, so the whole message is on disk before the server
            // is given it.
            std::ofstream out(message, std::ios::binary);
            out << "From: a@example.org\r\nTo: b@example.org\r\nSubject: big\r\n"
                   "Date: Mon, 04 Mar 2024 09:00:00 +0000\r\nContent-Type: text/plain\r\n\r\n";
            std::string line(76, 'x');
            line += "\r\n";
            // Counts body bytes only, in whole lines of 78: the loop stops after 860,371 lines,
            // 67,108,938 bytes, just past 64 MiB. The headers come on top.
            for (std::size_t written = 0; written < kMessageBytes; written += line.size()) out << line;
        }
        std::filesystem::create_directories(folder.path() / "dovecot");
        peer = std::make_unique<lumora::peers::DovecotPeer>(lumora::peers::DovecotPeer::Options{
            .folder = folder.path() / "dovecot",
            .certificateChainFile = certFile,
            .keyFile = keyFile,
            .user = "bench",
            .password = "bench",
            .messages = {message},
        });
    }
};

// The time covers the whole session, from creating the client to disconnecting, to match what the
// libcurl side counts.
double oursOnce(MailBench& b, const std::filesystem::path& out) {
    const auto start = std::chrono::steady_clock::now();
    platform::mail::ImapClient imap;
    imap.setMailServer("127.0.0.1");
    imap.setMailPort(b.peer->imapsPort());
    imap.setSSLStartMode(1);
    imap.setUser("bench");
    imap.setPassword("bench");
    imap.connect();
    imap.examineMailbox();
    imap.setMessageUid("1");
    imap.setLocalFile(out);
    imap.fetchMessage();
    imap.disconnect();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// libcurl compares the returned count with the bytes it delivered and aborts the transfer on a
// mismatch. It passes a size of 1, so fwrite's item count is a byte count.
std::size_t writeToFile(char* data, std::size_t size, std::size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<FILE*>(file));
}

double curlOnce(MailBench& b, const std::filesystem::path& out) {
    const auto start = std::chrono::steady_clock::now();
    CURL* curl = curl_easy_init();
    FILE* file = std::fopen(out.c_str(), "wb");
    const std::string url = "imaps://127.0.0.1:" + std::to_string(b.peer->imapsPort()) + "/INBOX/;UID=1";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERNAME, "bench");
    curl_easy_setopt(curl, CURLOPT_PASSWORD, "bench");
    const auto ca = (b.folder.path() / "server.crt").string();
    // libcurl verifies the peer by default, so it needs the self-signed certificate as its CA.
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
    const CURLcode rc = curl_easy_perform(curl);
    // Closing before the clock is read puts the last buffered write into the measured time. The
    // result code is checked only after both handles are released, so a failed transfer leaks
    // neither.
    std::fclose(file);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) throw std::runtime_error(curl_easy_strerror(rc));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ImapFetchRatio(benchmark::State& state) {
    MailBench bench;
    const auto ours = bench.folder.path() / "ours.eml";
    const auto theirs = bench.folder.path() / "curl.eml";
    double growth = 0;
    const double ratio = lumora::bench::alternatingRatio(
        state,
        [&] {
            double seconds = 0;
            // Keeps the largest growth of all rounds. The seconds come from inside the download,
            // so starting and joining the sampler thread is not timed.
            growth = std::max(growth, peakGrowthMiB([&] { seconds = oursOnce(bench, ours); }));
            return seconds;
        },
        [&] { return curlOnce(bench, theirs); });
    state.counters["ratio"] = ratio;
    state.counters["rss_growth_mib"] = growth;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(ours));
    // Compares sizes, not contents, of the files left by the last round.
    if (std::filesystem::file_size(ours) != std::filesystem::file_size(theirs)) {
        state.SkipWithError("the two downloads differ in size");
    }
}
BENCHMARK(BM_ImapFetchRatio)->Unit(benchmark::kMillisecond)->Apply(lumora::bench::steadyLong);

BENCHMARK(lumora::bench::BM_InboxMergeFilterRatio)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(lumora::bench::steady);

}  // namespace
