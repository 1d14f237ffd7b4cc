#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace httplib {
class Server;
struct Response;
}  // namespace httplib

namespace lumora::sim {

class SelfSignedCertificate;

// The HTTPS side of a loopback service simulator: a fresh test certificate,
// a cpp-httplib server bound to the host and port, and its listening thread.
class HttpsLoopback {
public:
    HttpsLoopback();
    ~HttpsLoopback();
    HttpsLoopback(const HttpsLoopback&) = delete;
    HttpsLoopback& operator=(const HttpsLoopback&) = delete;

    // `install` adds the routes before the server listens; port 0: an
    // ephemeral one. False when the port cannot be bound.
    bool start(const std::string& host, int port, const std::function<void(httplib::Server&)>& install);
    void stop();
    bool running() const { return static_cast<bool>(server_); }
    int port() const { return port_; }
    std::string certificatePem() const;
    std::string certificateKeyHash() const;

private:
    std::unique_ptr<SelfSignedCertificate> certificate_;
    std::unique_ptr<httplib::Server> server_;
    std::thread listener_;
    int port_ = 0;
};

// A file's bytes streamed from disk as the body of `res`: whole, cut after
// `cutAfter` bytes (a dropped connection), or trickled in fiftieths with a
// pause between them (`slow`); `stopping` ends a trickle early.
void streamFileBody(httplib::Response& res, const std::filesystem::path& file, std::uint64_t size,
                    const std::string& type, std::optional<std::size_t> cutAfter, bool slow,
                    std::function<bool()> stopping);

// A body that leaves in full, or is cut after `cutAfter` bytes (a dropped
// connection) though its length announces it whole.
void sendBody(httplib::Response& res, std::string body, const std::string& type,
              std::optional<std::size_t> cutAfter);

// Text placed in an HTML page or attribute.
std::string htmlEscaped(const std::string& text);
// 36 random hex digits: codes, tokens, cursors.
std::string randomHex();
// The hidden fields of a page's form, as a browser sends them back.
std::multimap<std::string, std::string> hiddenFormFields(const std::string& page);

}  // namespace lumora::sim
