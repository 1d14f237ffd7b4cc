#include "Platform/UI/Web/WebBrowser.h"

#include <chrono>
#include <cmath>
#include <set>
#include <vector>

#include "Platform/Foundation/Log.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Runtime/Runtime.h"

namespace platform {

namespace {

using Json = DevToolsConnection::Json;
constexpr auto kStartLimit = std::chrono::seconds(30);

double toEpochSeconds(WallTime t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

WallTime fromEpochSeconds(double s) {
    return WallTime(std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(s)));
}

Json cookieParam(const Cookie& c) {
    Json p = {{"name", c.name},
              {"value", c.value},
              {"path", c.path},
              {"secure", c.secure},
              {"httpOnly", c.httpOnly}};
    if (c.hostOnly) {
        // A host-only cookie is named by an address of its host.
        p["url"] = std::string(c.secure ? "https://" : "http://") + c.domain + c.path;
    } else {
        p["domain"] = "." + c.domain;
    }
    if (c.expires) p["expires"] = toEpochSeconds(*c.expires);
    return p;
}

std::optional<Cookie> cookieFromBrowser(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    Cookie c;
    c.name = j.value("name", std::string());
    c.value = j.value("value", std::string());
    std::string domain = j.value("domain", std::string());
    c.hostOnly = domain.empty() || domain[0] != '.';
    if (!c.hostOnly) domain.erase(0, 1);
    c.domain = domain;
    c.path = j.value("path", std::string("/"));
    c.secure = j.value("secure", false);
    c.httpOnly = j.value("httpOnly", false);
    const bool session = j.value("session", false);
    const double expires = j.value("expires", -1.0);
    if (!session && expires > 0 && std::isfinite(expires)) c.expires = fromEpochSeconds(expires);
    c.created = Runtime::wallNow();
    if (c.name.empty() || c.domain.empty()) return std::nullopt;
    return c;
}

}  // namespace

WebBrowser& WebBrowser::shared() {
    static WebBrowser browser;
    return browser;
}

WebBrowser::~WebBrowser() {
    shutDown();
}

std::shared_ptr<DevToolsConnection> WebBrowser::connection(std::optional<Error>& error) {
    std::lock_guard<std::mutex> lk(mutex_);
    if (connection_ && connection_->isAlive()) return connection_;
    if (connection_) Log::warning(LogCategory::App, "the browser ended; starting it again");
    connection_.reset();
    connection_ = startLocked(error);
    return connection_;
}

std::shared_ptr<DevToolsConnection> WebBrowser::startLocked(std::optional<Error>& error) {
    auto process = BrowserProcess::start(error, trustedKeys_);
    if (!process) {
        Log::error(LogCategory::App,
                   "cannot start the browser: " + (error ? error->description : std::string()));
        return nullptr;
    }
    auto conn = DevToolsConnection::shared(std::move(*process));
    ++starts_;
    // The first answer also says the browser is up; downloads are refused
    // for every page it will show.
    auto reply = conn->call("Browser.setDownloadBehavior", {{"behavior", "deny"}}, {}, kStartLimit);
    if (!reply.ok()) {
        error = Error{kPosixErrorDomain, 0, "the browser did not start: " + *reply.error};
        Log::error(LogCategory::App, error->description);
        return nullptr;
    }
    // Every new page is held as it is made, so that a window a page opens
    // asks for nothing before the page that opened it has decided where its
    // page shows (see WebPageWindows.cpp).
    holdNewPages(conn);
    reply = conn->call("Target.setAutoAttach",
                       {{"autoAttach", true},
                        {"waitForDebuggerOnStart", true},
                        {"flatten", true},
                        {"filter", Json::array({{{"type", "page"}}})}},
                       {}, kStartLimit);
    if (!reply.ok()) {
        error = Error{kPosixErrorDomain, 0, "the browser did not start: " + *reply.error};
        Log::error(LogCategory::App, error->description);
        return nullptr;
    }
    return conn;
}

void WebBrowser::holdNewPages(const std::shared_ptr<DevToolsConnection>& conn) {
    std::weak_ptr<DevToolsConnection> weak = conn;
    auto openers = windowOpeners_;
    conn->setEventHandler({}, [weak, openers](const std::string& method, const Json& params) {
        // Only a page held as it was made waits for a word; the sessions
        // the pages ask for themselves are theirs.
        if (method != "Target.attachedToTarget" || !params.value("waitingForDebugger", false)) return;
        auto live = weak.lock();
        if (!live) return;
        const auto session = params.value("sessionId", std::string());
        const Json info = params.value("targetInfo", Json::object());
        const auto target = info.value("targetId", std::string());
        const auto opener = info.value("openerId", std::string());
        if (opener.empty()) {
            // The application's own page (or the browser's first) goes on,
            // and the session that held it is let go once the page has
            // answered: a session let go first drops the page's answer, and
            // the command would be awaited for nothing.
            live->send("Runtime.runIfWaitingForDebugger", Json::object(), session,
                       [weak, session](const DevToolsConnection::Reply&) {
                           if (auto held = weak.lock())
                               held->send("Target.detachFromTarget", {{"sessionId", session}});
                       });
            return;
        }
        WindowOpened opened;
        {
            std::lock_guard<std::mutex> lk(openers->mutex);
            if (auto it = openers->byPage.find(opener); it != openers->byPage.end()) opened = it->second;
        }
        if (opened) return opened(session, target);
        // A window of a page that is gone, or of a window: never shown.
        live->send("Target.closeTarget", {{"targetId", target}});
    });
}

void WebBrowser::hearWindowsOf(const std::string& pageTargetId, WindowOpened opened) {
    std::lock_guard<std::mutex> lk(windowOpeners_->mutex);
    windowOpeners_->byPage[pageTargetId] = std::move(opened);
}

void WebBrowser::forgetWindowsOf(const std::string& pageTargetId) {
    std::lock_guard<std::mutex> lk(windowOpeners_->mutex);
    windowOpeners_->byPage.erase(pageTargetId);
}

std::shared_ptr<DevToolsConnection> WebBrowser::runningConnection() const {
    std::lock_guard<std::mutex> lk(mutex_);
    return connection_ && connection_->isAlive() ? connection_ : nullptr;
}

void WebBrowser::shutDown() {
    std::shared_ptr<DevToolsConnection> old;
    {
        std::lock_guard<std::mutex> lk(mutex_);
        old.swap(connection_);
    }
    // Pages may still hold the connection: the browser ends now all the same.
    if (old) old->close();
}

bool WebBrowser::trustServerKey(const std::string& keyHash) {
    if (!BrowserProcess::isKeyHash(keyHash)) return false;
    {
        std::lock_guard<std::mutex> lk(mutex_);
        for (const auto& k : trustedKeys_) {
            if (k == keyHash) return true;
        }
        trustedKeys_.push_back(keyHash);
    }
    // The flags are read at start only.
    shutDown();
    return true;
}

void WebBrowser::forgetTrustedServerKeys() {
    {
        std::lock_guard<std::mutex> lk(mutex_);
        if (trustedKeys_.empty()) return;
        trustedKeys_.clear();
    }
    shutDown();
}

std::vector<std::string> WebBrowser::trustedServerKeys() const {
    std::lock_guard<std::mutex> lk(mutex_);
    return trustedKeys_;
}

std::optional<pid_t> WebBrowser::processId() const {
    std::lock_guard<std::mutex> lk(mutex_);
    if (!connection_ || !connection_->isAlive()) return std::nullopt;
    return connection_->pid();
}

int WebBrowser::startCount() const {
    std::lock_guard<std::mutex> lk(mutex_);
    return starts_;
}

void WebBrowser::exchangeCookies(CookieStore& store, CookiesExchanged done) {
    {
        std::lock_guard<std::mutex> lk(cookieMutex_);
        if (exchanging_) {
            // The browser's cookies are read after this call: not by the
            // exchange under way, whose reading may be older.
            waitingForExchange_.push_back(std::move(done));
            return;
        }
        exchanging_ = true;
    }
    std::vector<CookiesExchanged> one;
    one.push_back(std::move(done));
    startExchange(store, std::move(one));
}

void WebBrowser::startExchange(CookieStore& store, std::vector<CookiesExchanged> done) {
    std::shared_ptr<DevToolsConnection> conn;
    int generation = 0;
    {
        std::lock_guard<std::mutex> lk(mutex_);
        if (connection_ && connection_->isAlive()) {
            conn = connection_;
            generation = starts_;
        }
    }
    if (!conn) return endExchange(store, std::move(done), false);
    auto waiting = std::make_shared<std::vector<CookiesExchanged>>(std::move(done));
    conn->send("Storage.getCookies", Json::object(), {},
               [this, &store, conn, generation, waiting](const DevToolsConnection::Reply& reply) {
                   if (!reply.ok()) return endExchange(store, std::move(*waiting), false);
                   const Json set =
                       mergeCookies(store, reply.result.value("cookies", Json::array()), generation);
                   if (set.empty()) return endExchange(store, std::move(*waiting), true);
                   conn->send("Storage.setCookies", {{"cookies", set}}, {},
                              [this, &store, waiting](const DevToolsConnection::Reply& r) {
                                  if (!r.ok())
                                      Log::warning(LogCategory::App,
                                                   "cookies not handed to the browser: " + *r.error);
                                  endExchange(store, std::move(*waiting), r.ok());
                              });
               });
}

void WebBrowser::endExchange(CookieStore& store, std::vector<CookiesExchanged> done, bool exchanged) {
    std::vector<CookiesExchanged> next;
    {
        std::lock_guard<std::mutex> lk(cookieMutex_);
        next.swap(waitingForExchange_);
        exchanging_ = !next.empty();
    }
    for (auto& d : done) {
        if (d) d(exchanged);
    }
    if (!next.empty()) startExchange(store, std::move(next));
}

Json WebBrowser::mergeCookies(CookieStore& store, const Json& browserCookies, int generation) {
    // Read before the store is: reading the browser's cookies takes the clock.
    std::map<CookieKey, Cookie> browser;
    for (const auto& j : browserCookies) {
        if (auto c = cookieFromBrowser(j)) browser[{c->name, c->domain, c->path}] = *c;
    }
    std::lock_guard<std::mutex> lk(cookieMutex_);
    if (syncedWith_ != generation) {
        // A new browser starts with an empty jar.
        synced_.clear();
        syncedWith_ = generation;
    }
    Json set = Json::array();
    // The store is read and changed in one step: a change the application
    // makes meanwhile is not overwritten by the browser's older value.
    store.update([&](const std::vector<Cookie>& stored) {
        CookieStore::Changes changes;
        std::map<CookieKey, Cookie> app;
        for (const auto& c : stored) app[{c.name, c.domain, c.path}] = c;
        for (const auto& [key, cookie] : browser) {
            const auto last = synced_.find(key);
            const auto mine = app.find(key);
            bool takeBrowser = false;
            if (last == synced_.end()) {
                // New since the last exchange: the store's own value wins a tie.
                takeBrowser = mine == app.end();
            } else if (cookie.value != last->second) {
                // Changed by a page: wins unless the application changed it too.
                takeBrowser = mine == app.end() || mine->second.value == last->second;
            } else if (mine == app.end()) {
                // Deleted by the application: an expiry in the past removes it.
                Cookie gone = cookie;
                gone.expires = fromEpochSeconds(1);
                set.push_back(cookieParam(gone));
            }
            if (takeBrowser) {
                changes.set.push_back(cookie);
                app[key] = cookie;
            }
        }
        // Cookies the browser dropped since the last exchange leave the store,
        // unless the application changed them meanwhile.
        for (const auto& [key, value] : synced_) {
            if (browser.count(key)) continue;
            auto mine = app.find(key);
            if (mine != app.end() && mine->second.value == value) {
                changes.deleted.push_back(mine->second);
                app.erase(mine);
            }
        }
        for (const auto& [key, cookie] : app) {
            auto b = browser.find(key);
            if (b == browser.end() || b->second.value != cookie.value || b->second.expires != cookie.expires)
                set.push_back(cookieParam(cookie));
        }
        synced_.clear();
        for (const auto& [key, cookie] : app) synced_[key] = cookie.value;
        return changes;
    });
    return set;
}

}  // namespace platform
