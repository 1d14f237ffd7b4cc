#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Simulator/HttpsLoopback.h"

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
// faults are scripted per path prefix.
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

    bool start();
    void stop();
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

    Options options_;
    bool ownsRoot_ = false;
    HttpsLoopback https_;
    mutable std::mutex mutex_;
    std::condition_variable stallReleased_;
    std::uint64_t stallGeneration_ = 0;
    bool stopping_ = false;
    bool slow_ = false;
    int nextId_ = 1000;
    std::map<std::string, Entry> entries_;      // by id; "0" is the root
    std::vector<std::string> order_;            // ids in the order added
    std::map<std::string, std::string> codes_;  // code -> client id
    std::map<std::string, bool> accessTokens_;
    std::map<std::string, bool> refreshTokens_;
    std::map<std::string, std::string> downloads_;  // one-time download key -> file id
    std::vector<std::pair<std::string, Fault>> faults_;
    std::vector<LoggedRequest> log_;
};

}  // namespace lumora::sim
