#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Simulator/HttpsLoopback.h"
#include "Simulator/KeptStateFile.h"

namespace httplib {
class Server;
}

namespace lumora::sim {

// A local Dropbox service over HTTPS on loopback: its sign-in page (the
// authorization code with PKCE and state), token, revoke, list_folder with
// list_folder/continue (paged), and download and get_thumbnail with their
// argument in "Dropbox-API-Arg". Files live on disk under a folder of its
// own and stream from there. Every request is logged (never a token's
// value), and faults are scripted per endpoint path. With a state file it
// keeps its tree and the tokens it issued from run to run.
class DropboxSimulator {
public:
    struct Options {
        int port = 0;  // 0: an ephemeral port
        std::string host = "127.0.0.1";
        // The application key the sign-in page accepts.
        std::string appKey = "lumorasimdbx01k";
        // Where the files live; empty: a fresh temporary folder, removed by
        // the destructor.
        std::filesystem::path root{};
        // Where the tree and the live tokens (their digests only) are kept
        // between runs (KeptStateFile); empty: nothing is kept. With a file,
        // start() takes what it holds, and every request that changed it is
        // written there before its reply leaves. Codes waiting for their
        // exchange, listing cursors, faults and the log are not kept.
        std::filesystem::path stateFile{};
        // Entries per page of a listing.
        int pageSize = 25;
        bool keepRequestLog = true;
    };
    struct Fault {
        int status = 0;                               // answer this HTTP status instead
        bool stall = false;                           // hold the request until stop/releaseStalls
        std::optional<std::size_t> dropAfterBytes{};  // a body cut after this many bytes
        int times = 1;
    };
    struct LoggedRequest {
        std::string method;
        std::string path;
        std::string apiArg;
        std::string body;
        bool authorized = false;  // carried a token the service knows
    };

    DropboxSimulator();
    explicit DropboxSimulator(Options options);
    ~DropboxSimulator();
    DropboxSimulator(const DropboxSimulator&) = delete;
    DropboxSimulator& operator=(const DropboxSimulator&) = delete;

    // False when the port cannot be bound or the state file cannot be
    // read; startError() then says why.
    bool start();
    const std::string& startError() const { return kept_.error(); }
    // Whether start() found a state file (and took what it holds).
    bool restored() const { return kept_.restored(); }
    void stop();
    // Writes the state file now (a no-op without one, or when nothing
    // changed); answers why it failed.
    std::optional<std::string> saveState() { return kept_.save(); }
    int port() const { return https_.port(); }
    std::string baseUrl() const;
    std::string certificatePem() const;
    std::string certificateKeyHash() const;
    const Options& options() const { return options_; }

    // The tree: folders are made as needed; a file's bytes are written under
    // the root. Paths are Dropbox paths ("/Photos/a.png").
    void addFolder(const std::string& path);
    void addFile(const std::string& path, const std::string& bytes);
    // A file of `size` bytes of a repeating pattern, written in pieces.
    void addLargeFile(const std::string& path, std::uint64_t size);
    // A few folders and files: documents, photos (with thumbnails), an
    // empty folder and a folder whose name extends another's.
    void seedSample();
    // The bytes of a small picture (what images of the sample hold).
    static std::string samplePicture();

    void scriptFault(const std::string& endpoint, Fault fault);
    void releaseStalls();
    void clearFaults();
    // Waits (spinning, in real time, at most `limit`) until a request to the
    // endpoint has arrived; for tests whose client blocks the main loop's
    // clock meanwhile.
    bool waitForRequestTo(const std::string& endpoint, std::size_t count, std::chrono::seconds limit);
    // Downloads go out in small pieces with a pause between them.
    void setSlow(bool slow);
    void setPageSize(int size);

    // Plays the system browser on the sign-in page at `authorizeUrl`: reads
    // the page and sends its form with Allow or Deny; answers the address
    // the page redirects to (nothing when the page refused the request).
    std::optional<std::string> answerSignIn(const std::string& authorizeUrl, bool allow);
    // Tokens issued and not revoked.
    int liveTokenCount() const;
    // Makes every issued token unknown, as if the user withdrew the access.
    void revokeAllTokens();

    std::vector<LoggedRequest> requests() const;
    std::vector<LoggedRequest> requestsTo(const std::string& endpoint) const;
    void clearLog();

    // A Dropbox path as the service compares it: lower case, without a
    // trailing "/", the root "".
    static std::string lowerPath(std::string path);
    static std::string parentPath(const std::string& lower);

    struct Entry {
        std::string path;  // as spelt when added
        bool folder = false;
        std::uint64_t size = 0;
        std::filesystem::path local{};
    };

private:
    struct Grant {
        std::string challenge;
        std::string redirect;
    };
    struct Cursor {
        std::string folder;
        std::size_t offset = 0;
    };

    void install(httplib::Server& server);
    std::optional<Fault> takeFault(const std::string& path);
    bool waitInStall();
    std::filesystem::path nextLocalPath();
    std::string stateText() const;
    void restore(const nlohmann::json& json);

    Options options_;
    bool ownsRoot_ = false;
    HttpsLoopback https_;
    mutable std::mutex mutex_;
    std::condition_variable stallReleased_;
    std::uint64_t stallGeneration_ = 0;
    bool stopping_ = false;
    bool slow_ = false;
    std::map<std::string, Entry> entries_;  // by lower-case path; "" is the root
    std::vector<std::string> order_;        // lower-case paths in the order added
    int nextFile_ = 1;                      // each file's bytes get a name of their own
    std::map<std::string, Grant> codes_;
    std::map<std::string, bool> tokens_;  // by their digest (tokenDigest)
    std::map<std::string, Cursor> cursors_;
    std::vector<std::pair<std::string, Fault>> faults_;
    std::vector<LoggedRequest> log_;
    KeptSimulatorState kept_{mutex_, [this] { return stateText(); },
                             [this](const nlohmann::json& json) { restore(json); }};
};

}  // namespace lumora::sim
