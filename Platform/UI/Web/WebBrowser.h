#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/UI/Web/DevToolsConnection.h"

namespace platform {

class CookieStore;

// The application's one browser: started on first use, started again when
// it has died, ended with the application (or by shutDown). Every web view
// is one page (target) of it. The browser's cookie jar mirrors the
// application's cookie store: the store's cookies go in before a page is
// requested, and what pages set comes back when a load ends.
class WebBrowser {
public:
    static WebBrowser& shared();

    WebBrowser() = default;
    ~WebBrowser();
    WebBrowser(const WebBrowser&) = delete;
    WebBrowser& operator=(const WebBrowser&) = delete;

    // The running browser, started now when there is none or the last one
    // ended; nothing (and why) when it cannot be started. Any thread.
    std::shared_ptr<DevToolsConnection> connection(std::optional<Error>& error);
    // The running browser without starting one.
    std::shared_ptr<DevToolsConnection> runningConnection() const;
    // Ends the browser (the next use starts a new one).
    void shutDown();
    // The browser's process, when one runs (tests end it to see a crash).
    std::optional<pid_t> processId() const;
    // How many browsers this process has started.
    int startCount() const;

    // Server keys whose certificates the browser accepts although no
    // authority it knows signed them (a local test server's own key): each
    // the base64 SHA-256 of the certificate's public key, as
    // BrowserProcess::flags takes them. Nothing else about a certificate is
    // overlooked. A change ends the running browser, so that the next page
    // starts one that knows the keys. False, and nothing changes, for a text
    // that is not such a hash. Any thread.
    bool trustServerKey(const std::string& keyHash);
    void forgetTrustedServerKeys();
    std::vector<std::string> trustedServerKeys() const;

    // Cookies between the application's store and the browser's jar, both
    // ways. A change on one side since the last exchange wins over the other
    // side's old value (the store wins when both changed); a cookie deleted
    // on one side is deleted on the other. Nobody waits for the browser:
    // `done` hears whether both sides hold the cookies now (false: no
    // browser, or it ended first), on the reader thread or, when there is
    // no browser to ask, at once. One exchange at a time (the application
    // has one store): one asked for meanwhile is made after it.
    using CookiesExchanged = std::function<void(bool exchanged)>;
    void exchangeCookies(CookieStore& store, CookiesExchanged done);

    // A window a page opens (a link or a form for another window, a
    // script's `window.open`) is held by the browser as it is made, before
    // it asks for anything: `opened` hears it, on the reader thread, with
    // the session it is held by and its target, and decides what becomes of
    // it (it goes on once told, `Runtime.runIfWaitingForDebugger`). A window
    // of a page that hears none is closed at once; every other new page (the
    // application's own, the browser's first) goes on at once. Any thread.
    using WindowOpened = std::function<void(const std::string& sessionId, const std::string& targetId)>;
    void hearWindowsOf(const std::string& pageTargetId, WindowOpened opened);
    void forgetWindowsOf(const std::string& pageTargetId);

private:
    using CookieKey = std::tuple<std::string, std::string, std::string>;  // name, domain, path
    std::shared_ptr<DevToolsConnection> startLocked(std::optional<Error>& error);
    // Hands each page held as the browser made it to whoever decides on it.
    void holdNewPages(const std::shared_ptr<DevToolsConnection>& conn);
    void startExchange(CookieStore& store, std::vector<CookiesExchanged> done);
    // The browser's cookies against the store's: what to hand the browser.
    DevToolsConnection::Json mergeCookies(CookieStore& store, const DevToolsConnection::Json& browserCookies,
                                          int generation);
    void endExchange(CookieStore& store, std::vector<CookiesExchanged> done, bool exchanged);

    mutable std::mutex mutex_;
    std::shared_ptr<DevToolsConnection> connection_;
    int starts_ = 0;
    std::vector<std::string> trustedKeys_;
    std::mutex cookieMutex_;
    // The values both sides held at the last exchange.
    std::map<CookieKey, std::string> synced_;
    int syncedWith_ = 0;  // the browser (by start count) the values are from
    bool exchanging_ = false;
    std::vector<CookiesExchanged> waitingForExchange_;
    // Who hears the windows of each page, by the page's target; read on
    // the reader, under a lock of its own (the browser's is held while its
    // start waits for the reader).
    struct WindowOpeners {
        std::mutex mutex;
        std::map<std::string, WindowOpened> byPage;
    };
    std::shared_ptr<WindowOpeners> windowOpeners_ = std::make_shared<WindowOpeners>();
};

}  // namespace platform
