#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace lumora::test {

// A loopback HTTP server answering one path from a script of replies, for
// the executor's run-sequence tests. Each request takes the next scripted
// reply; when the script is empty the last reply is repeated.
class ReplyServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "text/xml";
        // Hold the reply until release() is called (a stalled exchange).
        bool stall = false;
    };
    struct Request {
        std::string method;
        std::string target;  // path and query
        std::string body;
        std::multimap<std::string, std::string> headers;
        bool hasHeader(const std::string& name) const { return headers.count(name) > 0; }
        std::string header(const std::string& name) const {
            auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
    };

    ReplyServer();
    ~ReplyServer();

    // "http://127.0.0.1:<port>"
    std::string baseUrl() const;
    int port() const { return port_; }

    void script(Reply reply);
    int requestCount() const;
    Request lastRequest() const;
    // Waits (real time, bounded) until a stalled request has arrived.
    bool waitForStalledRequest();
    void release();

    // A cloud reply with the given cloud status and severity and a body of
    // <item> elements.
    static std::string cloudReply(int status, int severity, const std::string& items);

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Reply> script_;
    Reply last_;
    int requests_ = 0;
    Request lastRequest_;
    bool stalled_ = false;
    bool released_ = false;
};

}  // namespace lumora::test
