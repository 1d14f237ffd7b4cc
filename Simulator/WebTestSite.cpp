/*
 * Serves small generated HTML pages from an HTTP server inside the process, reachable on loopback
 * only. start() registers the routes, binds a free port and runs the accept loop on a thread of
 * its own; the handlers turn query values into bounded numbers and build each page as a string.
 * The protected page and the form also raise atomic counters, because handlers run on server
 * threads while other threads read the counts. stop() ends the loop, joins the thread and only
 * then frees the server.
 */
#include "Simulator/WebTestSite.h"

#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Platform/Foundation/Base64.h"

namespace lumora::sim {

namespace {

constexpr const char* kSitePageStyle =
    "<style>html,body{margin:0;padding:0;background:#fff;font:16px sans-serif}"
    ".row{box-sizing:border-box;border-bottom:1px solid #ccc;padding-left:8px;overflow:hidden}"
    "</style>";

// A number of the query, within bounds; `fallback` when absent or not a number.
double siteNumber(const httplib::Request& req, const char* name, double fallback, double least, double most) {
    if (!req.has_param(name)) return fallback;
    const auto text = req.get_param_value(name);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole value must parse: "12px" and an empty value give the fallback. "inf" and "nan" do
    // parse, so they are refused here; clamping would let a NaN through to the integer cast in
    // /rows.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value)) return fallback;
    return std::clamp(value, least, most);
}

std::string cssNumber(double value) {
    char text[32];
    // Three decimals keep a fractional height: 399.9 becomes "399.900".
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::string sitePage(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset='utf-8'>"
           "<meta name='viewport' content='width=device-width'><title>" +
           title + "</title>" + kSitePageStyle + "</head><body>" + body + "</body></html>";
}

std::string rowsPage(int count, double height) {
    std::string body;
    for (int i = 0; i < count; ++i) {
        // With border-box the 1px border counts within the height, so 25 rows of 100 make exactly
        // 2500 pixels.
        body += "<div class='row' style='height:" + cssNumber(height) +
                "px;line-height:" + cssNumber(height) + "px'>row " + std::to_string(i) + "</div>";
    }
    return sitePage("Rows", body);
}

std::string widePage() {
    // The sizes agree with the cells below: 8 columns of 160 make 1280, 40 rows of 100 make 4000.
    std::string body = "<table style='border-collapse:collapse;width:1280px;height:4000px'>";
    for (int r = 0; r < 40; ++r) {
        body += "<tr style='height:100px'>";
        for (int c = 0; c < 8; ++c)
            body += "<td style='width:160px;border:1px solid #888'>r" + std::to_string(r) + "c" +
                    std::to_string(c) + "</td>";
        body += "</tr>";
    }
    return sitePage("Wide", body + "</table>");
}

bool rightPair(const httplib::Request& req) {
    const auto header = req.get_header_value("Authorization");
    const std::string expected =
        "Basic " + platform::Base64::encode(std::string(WebTestSite::kUser) + ":" + WebTestSite::kPassword);
    // The whole header is compared, so a missing one, read as an empty string, fails too.
    return header == expected;
}

}  // namespace

WebTestSite::WebTestSite() = default;

WebTestSite::~WebTestSite() {
    stop();
}

bool WebTestSite::start() {
    if (server_) return true;
    server_ = std::make_unique<httplib::Server>();
    auto& s = *server_;
    s.Get("/rows", [](const httplib::Request& req, httplib::Response& res) {
        // Clamped before the cast, which drops the fraction: n=2.9 gives 2 rows.
        const int n = static_cast<int>(siteNumber(req, "n", 25, 0, 2000));
        const double h = siteNumber(req, "h", 100, 1, 10000);
        res.set_content(rowsPage(n, h), "text/html; charset=utf-8");
    });
    s.Get("/block", [](const httplib::Request& req, httplib::Response& res) {
        const double h = siteNumber(req, "h", 800, 0, 200000);
        std::string width = "100%";
        // A width that is present but not a number gives 320px, not the full width.
        if (req.has_param("w")) width = cssNumber(siteNumber(req, "w", 320, 1, 20000)) + "px";
        res.set_content(sitePage("Block", "<div style='height:" + cssNumber(h) + "px;width:" + width +
                                              ";background:linear-gradient(#def,#fed)'></div>"),
                        "text/html; charset=utf-8");
    });
    s.Get("/wide", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(widePage(), "text/html; charset=utf-8");
    });
    s.Get("/protected", [this](const httplib::Request& req, httplib::Response& res) {
        // Counted before the check: a client refused once and then let in leaves two requests and
        // one challenge.
        ++protectedRequests_;
        if (!rightPair(req)) {
            ++challenges_;
            res.status = 401;
            res.set_header("WWW-Authenticate", std::string("Basic realm=\"") + kRealm + "\"");
            res.set_content(sitePage("Refused", "<p>Not signed in.</p>"), "text/html; charset=utf-8");
            return;
        }
        res.set_content(sitePage("Protected", "<h1>Members</h1><p>protected page</p>"),
                        "text/html; charset=utf-8");
    });
    auto form = [this](const httplib::Request& req, httplib::Response& res) {
        // One handler serves both methods; a post is counted first, so the page it returns
        // includes it.
        if (req.method == "POST") ++formPosts_;
        res.set_content(sitePage("Form",
                                 "<form method='post' action='/form'><input name='q' value='x'>"
                                 "<input type='submit' id='send' value='Send'></form><p>posts " +
                                     std::to_string(formPosts_.load()) + "</p>"),
                        "text/html; charset=utf-8");
    };
    s.Get("/form", form);
    s.Post("/form", form);
    // One request a connection, short keep-alive: a browser's spare
    // connections would otherwise hold the stop.
    s.set_keep_alive_max_count(1);
    s.set_keep_alive_timeout(1);
    s.set_read_timeout(1, 0);
    // Bound before the thread starts, so the port is known, and a failure reported, by the time
    // start() returns.
    port_ = s.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        server_.reset();
        port_ = -1;
        return false;
    }
    // start() returns only once the loop runs, so a stop() right after it finds a running server
    // to end.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
    return true;
}

void WebTestSite::stop() {
    if (!server_) return;
    server_->stop();
    // The thread still works through server_, so it must end before the reset.
    if (thread_.joinable()) thread_.join();
    server_.reset();
}

std::string WebTestSite::hostAndPort() const {
    return "127.0.0.1:" + std::to_string(port_);
}

std::string WebTestSite::url(const std::string& path) const {
    return "http://" + hostAndPort() + path;
}

}  // namespace lumora::sim
