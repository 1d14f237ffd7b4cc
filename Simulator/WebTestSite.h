#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace lumora::sim {

// Web pages on loopback for the web source and the PDF renderer, shared by
// the tests, the runner (`$WEB`) and the benchmarks. Every page has no
// margins, so its content height is what the address asks for:
//
//   /rows?n=N&h=H     N numbered rows ("row 0" ...), each H CSS pixels high
//                     (default 25 rows of 100)
//   /block?h=H&w=W    one block H high and W wide (default the view's width),
//                     H may have a fraction ("399.9")
//   /wide             a table of 1,280 by 4,000 CSS pixels (40 rows of 100)
//   /protected        Basic authentication, realm "Lumora test", user
//                     "reader", password "secret" (kUser, kPassword)
//   /form             a form that posts to itself; each post is counted
//
// Numbers in an address are read as numbers and kept within bounds, so no
// address changes what a page is made of beyond its sizes. Its server
// threads are its own (not Runtime threads): they never hold a manual clock.
class WebTestSite {
public:
    static constexpr const char* kUser = "reader";
    static constexpr const char* kPassword = "secret";
    static constexpr const char* kRealm = "Lumora test";

    WebTestSite();
    ~WebTestSite();
    WebTestSite(const WebTestSite&) = delete;
    WebTestSite& operator=(const WebTestSite&) = delete;

    // False when no loopback port could be bound.
    bool start();
    void stop();

    int port() const { return port_; }
    // "127.0.0.1:port": the address without a scheme.
    std::string hostAndPort() const;
    // "http://127.0.0.1:port" followed by the path.
    std::string url(const std::string& path) const;

    // How many times the form was posted, and how many requests for the
    // protected page came without a right pair.
    int formPosts() const { return formPosts_; }
    int challenges() const { return challenges_; }
    int protectedRequests() const { return protectedRequests_; }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = -1;
    std::atomic<int> formPosts_{0};
    std::atomic<int> challenges_{0};
    std::atomic<int> protectedRequests_{0};
};

}  // namespace lumora::sim
