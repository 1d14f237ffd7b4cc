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
#include <vector>

#include "Simulator/HttpsLoopback.h"
#include "Simulator/KeptStateFile.h"

namespace httplib {
class Server;
}

namespace lumora::sim {

// A local Box service over HTTPS on loopback: its sign-in page with an
// allow or deny form (redirecting with code and state), the token endpoint
// (code and refresh grants; a refresh token is single-use), revoke, folder
// details, folder items (paged by offset, with the fields asked for), a
// file's content through a redirect to a download address, and thumbnails
// of 32 or 64 pixels. Files live on disk under a folder of its own and
// stream from there. Every request is logged (never a token's value), and
// faults are scripted per path prefix. With a state file it keeps its tree
// and the tokens it issued from run to run.
class BoxSimulator {
public:
    struct Options {
        int port = 0;  // 0: an ephemeral port
        std::string host = "127.0.0.1";
        std::string clientId = "lumorasimboxclient0000000000001";
        std::string clientSecret = "lumoraSimBoxSecret00000000000001";
        // Where the files live; empty: a fresh temporary folder, removed by
        // the destructor.
        std::filesystem::path root{};
        // Where the tree and the live tokens (their digests only) are kept
        // between runs (KeptStateFile); empty: nothing is kept. With a file,
        // start() takes what it holds, and every request that changed it is
        // written there before its reply leaves. Codes waiting for their
        // exchange, faults and the log are not kept.
        std::filesystem::path stateFile{};
        // The largest page of a listing, whatever the client asks.
        int pageSize = 25;
        int accessTokenSeconds = 3600;
    };
    struct Fault {
        int status = 0;                               // answer this HTTP status instead (401 too)
        bool stall = false;                           // hold the request until stop/releaseStalls
        std::optional<std::size_t> dropAfterBytes{};  // a body cut after this many bytes
        int times = 1;
    };
    struct LoggedRequest {
        std::string method;
        std::string path;
        std::string query;  // without token values
        bool authorized = false;
    };
    struct Entry {
        std::string id;
        std::string type;  // "file", "folder", "web_link"
        std::string name;
        std::string parentId;  // "" for the root
        std::uint64_t size = 0;
        std::filesystem::path local{};
        std::string url{};  // web links
    };

    BoxSimulator();
    explicit BoxSimulator(Options options);
    ~BoxSimulator();
    BoxSimulator(const BoxSimulator&) = delete;
    BoxSimulator& operator=(const BoxSimulator&) = delete;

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
    std::string certificatePem() const { return https_.certificatePem(); }
    std::string certificateKeyHash() const { return https_.certificateKeyHash(); }
    const Options& options() const { return options_; }

    // The tree by path ("/Photos/Beach.png"); folders are made as needed.
    // Each answers the item's id.
    std::string addFolder(const std::string& path);
    std::string addFile(const std::string& path, const std::string& bytes);
    std::string addLargeFile(const std::string& path, std::uint64_t size);
    std::string addWebLink(const std::string& path, const std::string& url);
    // The id of the item at the path; "" when none.
    std::string idOf(const std::string& path) const;
    // Documents, photos (with thumbnails), a nested folder, an empty folder,
    // a folder whose id starts like another's, and a web link.
    void seedSample();
    static std::string samplePicture();

    // A fault for the requests whose path starts with the prefix, or, for a
    // key starting with "*", ends with the rest ("*/thumbnail.png").
    void scriptFault(const std::string& pathPrefix, Fault fault);
    void releaseStalls();
    void clearFaults();
    void setSlow(bool slow);
    // Waits (in real time, at most `limit`) until `count` requests to paths
    // starting with the prefix have arrived.
    bool waitForRequestTo(const std::string& pathPrefix, std::size_t count, std::chrono::seconds limit);

    // Plays the user on the sign-in page at `authorizeUrl`: reads the page
    // and sends its form with Allow or Deny; answers the address the page
    // redirects to (nothing when the page refused the request).
    std::optional<std::string> answerSignIn(const std::string& authorizeUrl, bool allow);
    // Access tokens refused from now on (as if they expired early).
    void expireAccessTokens();
    int liveRefreshTokenCount() const;

    std::vector<LoggedRequest> requests() const;
    std::vector<LoggedRequest> requestsTo(const std::string& pathPrefix) const;
    void clearLog();

private:
    void install(httplib::Server& server);
    std::optional<Fault> takeFault(const std::string& path);
    bool waitInStall();
    std::string addEntry(Entry entry);
    std::string ensureFolders(const std::string& folderPath);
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
    int nextId_ = 1000;
    int nextFile_ = 1;                          // each file's bytes get a name of their own
    std::map<std::string, Entry> entries_;      // by id; "0" is the root
    std::vector<std::string> order_;            // ids in the order added
    std::map<std::string, std::string> codes_;  // code -> client id
    // Tokens by their digest (tokenDigest).
    std::map<std::string, bool> accessTokens_;
    std::map<std::string, bool> refreshTokens_;
    std::map<std::string, std::string> downloads_;  // one-time download key -> file id
    std::vector<std::pair<std::string, Fault>> faults_;
    std::vector<LoggedRequest> log_;
    KeptSimulatorState kept_{mutex_, [this] { return stateText(); },
                             [this](const nlohmann::json& json) { restore(json); }};
};

}  // namespace lumora::sim
