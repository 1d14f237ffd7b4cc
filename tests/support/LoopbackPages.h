#pragma once

#include <httplib.h>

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
// goes), "/redirect?to=" redirects, "/setcookie" sets a cookie, "/download"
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
    void release() {
        std::lock_guard lk(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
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
