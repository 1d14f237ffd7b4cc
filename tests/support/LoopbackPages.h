#pragma once

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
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
// a plain one. Two streams go on until released or their reader goes, a
// piece every MS milliseconds: "/events?gap=MS" (an event stream, a message
// a piece) and "/live?gap=MS" (a live sound, silence a piece: a quarter
// second's, after its head and as much, unless "&lead=BYTES" and
// "&piece=BYTES" say how much). "/late?after=MS" is a picture that comes
// whole MS milliseconds after it is asked for (at once once released): a
// clear pixel, or one of colour RRGGBB with "&color=RRGGBB". A form sent to
// any path with POST answers the page given for it; its body is kept
// (bodySentTo). Served on 127.0.0.1, or on another loopback address given (a
// second site).
class PageServer {
public:
    explicit PageServer(std::string host = "127.0.0.1") : host_(std::move(host)) {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::unique_lock lk(mutex_);
                paths_.push_back(req.path);
                cookies_[req.path] = req.get_header_value("Cookie");
                if (req.path == "/slow") changed_.wait(lk, [this] { return released_; });
            }
            if (req.path == "/redirect") return res.set_redirect(req.get_param_value("to"), 302);
            if (req.path == "/late") return sendLate(req, res);
            if (req.path == "/stall" || req.path == "/trickle" || streams(req.path))
                return sendSlowly(req, res);
            auto it = pages_.find(req.path);
            if (req.path == "/setcookie") res.set_header("Set-Cookie", "fromPage=page-value; Path=/");
            if (req.path == "/download")
                res.set_header("Content-Disposition", "attachment; filename=\"report.html\"");
            res.set_content(it != pages_.end() ? it->second : "<p>plain</p>", "text/html; charset=utf-8");
        });
        server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lk(mutex_);
                paths_.push_back(req.path);
                bodies_[req.path] = req.body;
            }
            auto it = pages_.find(req.path);
            res.set_content(it != pages_.end() ? it->second : "<p>plain</p>", "text/html; charset=utf-8");
        });
        port_ = listenOnLoopback(server_, thread_, host_.c_str());
    }
    ~PageServer() {
        release();
        server_.stop();
        thread_.join();
    }
    void page(const std::string& path, std::string html) { pages_[path] = std::move(html); }
    std::string url(const std::string& path) const {
        return "http://" + host_ + ":" + std::to_string(port_) + path;
    }
    std::vector<std::string> paths() {
        std::lock_guard lk(mutex_);
        return paths_;
    }
    std::string cookieSentTo(const std::string& path) {
        std::lock_guard lk(mutex_);
        return cookies_[path];
    }
    // The body of the last form sent to `path` with POST.
    std::string bodySentTo(const std::string& path) {
        std::lock_guard lk(mutex_);
        return bodies_[path];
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
    // The pieces of `path` sent slowly that its readers took (a late
    // picture: once whole), and when the first and the last of them went.
    int delivered(const std::string& path) {
        std::lock_guard lk(mutex_);
        return delivered_[path];
    }
    std::chrono::steady_clock::time_point lastDelivered(const std::string& path) {
        std::lock_guard lk(mutex_);
        return lastDelivered_[path];
    }
    std::chrono::steady_clock::time_point firstDelivered(const std::string& path) {
        std::lock_guard lk(mutex_);
        return firstDelivered_[path];
    }

private:
    static bool streams(const std::string& path) { return path == "/events" || path == "/live"; }
    // A quarter second of a live sound's silence: 8 kHz, two bytes a
    // sample, one channel.
    static constexpr int kQuarterSecond = 4000;
    // Piece `n` (from 1) of a slow path; a live sound's first holds `lead`
    // bytes of silence after its head, the others `size`.
    static std::string piece(const std::string& path, int n, int lead, int size) {
        if (path == "/events") return "data: tick " + std::to_string(n) + "\n\n";
        if (path != "/live") return "<p>piece " + std::to_string(n) + "</p>\n";
        if (n > 1) return std::string(static_cast<std::size_t>(size), '\0');
        const std::string silence(static_cast<std::size_t>(lead), '\0');
        // Before the first, the head of a sound whose length is not known.
        const auto le = [](std::uint32_t v, int bytes) {
            std::string out;
            for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
            return out;
        };
        return "RIFF" + le(0x7ffff000, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
               le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(0x7ffff000 - 36, 4) + silence;
    }

    // The head at once (with the page given for "/stall"), then the page's
    // pieces: none until released for "/stall", one every gap for "/trickle"
    // (all at once once released) and for a stream (which ends once released).
    // The server compresses text for a browser that takes it, and its
    // compressor holds small pieces back to the end; it knows its types in
    // lower case only, while the browser reads them in any case.
    void sendSlowly(const httplib::Request& req, httplib::Response& res) {
        const bool stall = req.path == "/stall";
        const int pieces = stall ? 1 : streams(req.path) ? 0 : std::stoi(req.get_param_value("pieces"));
        const auto gap = std::chrono::milliseconds(stall ? 0 : std::stoi(req.get_param_value("gap")));
        const auto bytes = [&](const char* name) {
            return req.has_param(name) ? std::stoi(req.get_param_value(name)) : kQuarterSecond;
        };
        const int lead = bytes("lead");
        const int size = bytes("piece");
        const auto given = pages_.find(req.path);
        std::string opening = stall && given != pages_.end() ? given->second : std::string();
        const char* type = req.path == "/live"     ? "audio/wav"
                           : req.path == "/events" ? "Text/event-stream"
                                                   : "Text/html; charset=utf-8";
        // The whole of it, whatever part a media reader asks for: a live
        // stream has no parts, and the server would call it one without
        // saying which.
        res.status = 200;
        res.set_chunked_content_provider(
            type, [this, path = req.path, stall, pieces, gap, lead, size, opening, sent = 0](
                      std::size_t, httplib::DataSink& sink) mutable {
                if (!opening.empty()) {
                    sink.write(opening.data(), opening.size());
                    opening.clear();
                    return true;
                }
                {
                    std::unique_lock lk(mutex_);
                    if (stall) changed_.wait(lk, [this] { return released_; });
                    if (sent > 0) changed_.wait_for(lk, gap, [this] { return released_; });
                    if (streams(path) && released_) {
                        sink.done();
                        return true;
                    }
                }
                const std::string next = piece(path, ++sent, lead, size);
                if (!sink.write(next.data(), next.size())) return false;
                countDelivered(path);
                if (sent == pieces) sink.done();
                return true;
            });
    }

    // A picture of one pixel, whole, once its time has come.
    void sendLate(const httplib::Request& req, httplib::Response& res) {
        {
            std::unique_lock lk(mutex_);
            changed_.wait_for(lk, std::chrono::milliseconds(std::stoi(req.get_param_value("after"))),
                              [this] { return released_; });
        }
        static constexpr unsigned char kPixel[] = {
            0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00,
            0xff, 0xff, 0xff, 0xff, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
            0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
        std::string picture(std::begin(kPixel), std::end(kPixel));
        if (req.has_param("color")) {
            // Its palette's first entry, the pixel's, and no transparency.
            const auto rgb = std::stoul(req.get_param_value("color"), nullptr, 16);
            picture = std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13) + static_cast<char>(rgb >> 16) +
                      static_cast<char>((rgb >> 8) & 0xff) + static_cast<char>(rgb & 0xff) + "\xff\xff\xff" +
                      std::string("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b", 16);
        }
        res.set_content(picture, "image/gif");
        countDelivered(req.path);
    }

    void countDelivered(const std::string& path) {
        std::lock_guard lk(mutex_);
        const auto now = std::chrono::steady_clock::now();
        if (delivered_[path]++ == 0) firstDelivered_[path] = now;
        lastDelivered_[path] = now;
    }

    std::string host_;
    httplib::Server server_;
    std::map<std::string, std::string> pages_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    std::vector<std::string> paths_;
    std::map<std::string, std::string> cookies_;
    std::map<std::string, std::string> bodies_;
    std::map<std::string, int> delivered_;
    std::map<std::string, std::chrono::steady_clock::time_point> firstDelivered_;
    std::map<std::string, std::chrono::steady_clock::time_point> lastDelivered_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace lumora::test
