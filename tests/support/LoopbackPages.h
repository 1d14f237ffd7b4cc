#pragma once

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LoopbackHttp.h"

namespace lumora::test {

// Pages on loopback for a web view's tests; remembers the paths asked for
// and the cookies sent. "/slow" answers only once released (or the server
// goes), "/stall" sends its head (and the page given for it) and then
// nothing until then,
// "/trickle?pieces=N&gap=MS" sends its page in N pieces MS milliseconds
// apart, "/redirect?to=" redirects, "/setcookie" sets a cookie, "/download"
// comes as an attachment; any other path answers the page given for it, or
// a plain one.
class PageServer {
public:
    PageServer() {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::unique_lock lk(mutex_);
                paths_.push_back(req.path);
                cookies_[req.path] = req.get_header_value("Cookie");
                if (req.path == "/slow") changed_.wait(lk, [this] { return released_; });
            }
            if (req.path == "/redirect") return res.set_redirect(req.get_param_value("to"), 302);
            if (req.path == "/stall" || req.path == "/trickle") return sendSlowly(req, res);
            auto it = pages_.find(req.path);
            if (req.path == "/setcookie") res.set_header("Set-Cookie", "fromPage=page-value; Path=/");
            if (req.path == "/download")
                res.set_header("Content-Disposition", "attachment; filename=\"report.html\"");
            res.set_content(it != pages_.end() ? it->second : "<p>plain</p>", "text/html; charset=utf-8");
        });
        port_ = listenOnLoopback(server_, thread_);
    }
    ~PageServer() {
        release();
        server_.stop();
        thread_.join();
    }
    void page(const std::string& path, std::string html) { pages_[path] = std::move(html); }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<std::string> paths() {
        std::lock_guard lk(mutex_);
        return paths_;
    }
    std::string cookieSentTo(const std::string& path) {
        std::lock_guard lk(mutex_);
        return cookies_[path];
    }
    // How many times `path` was asked for.
    std::size_t asked(const std::string& path) {
        std::lock_guard lk(mutex_);
        return static_cast<std::size_t>(std::count(paths_.begin(), paths_.end(), path));
    }
    void release() {
        std::lock_guard lk(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    // The head at once (with the page given for "/stall"), then the page's
    // pieces: none until released for "/stall", one every gap for "/trickle"
    // (all at once once released).
    // The server compresses text for a browser that takes it, and its
    // compressor holds small pieces back to the end; it knows its types in
    // lower case only, while the browser reads them in any case.
    void sendSlowly(const httplib::Request& req, httplib::Response& res) {
        const bool stall = req.path == "/stall";
        const int pieces = stall ? 1 : std::stoi(req.get_param_value("pieces"));
        const auto gap = std::chrono::milliseconds(stall ? 0 : std::stoi(req.get_param_value("gap")));
        const auto given = pages_.find(req.path);
        std::string opening = stall && given != pages_.end() ? given->second : std::string();
        res.set_chunked_content_provider(
            "Text/html; charset=utf-8",
            [this, stall, pieces, gap, opening, sent = 0](std::size_t, httplib::DataSink& sink) mutable {
                if (!opening.empty()) {
                    sink.write(opening.data(), opening.size());
                    opening.clear();
                    return true;
                }
                {
                    std::unique_lock lk(mutex_);
                    if (stall) changed_.wait(lk, [this] { return released_; });
                    if (sent > 0) changed_.wait_for(lk, gap, [this] { return released_; });
                }
                const std::string piece = "<p>piece " + std::to_string(++sent) + "</p>\n";
                sink.write(piece.data(), piece.size());
                if (sent == pieces) sink.done();
                return true;
            });
    }

    httplib::Server server_;
    std::map<std::string, std::string> pages_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    std::vector<std::string> paths_;
    std::map<std::string, std::string> cookies_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace lumora::test
