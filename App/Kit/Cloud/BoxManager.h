#pragma once

#include <memory>
#include <string>
#include <vector>

#include "App/Kit/Threads/BackgroundAction.h"
#include "Platform/CloudStorage/Box/BoxClient.h"
#include "Platform/CloudStorage/Box/BoxSession.h"
#include "Platform/Foundation/NotificationCenter.h"

namespace platform {
class ViewController;
struct Notification;
}  // namespace platform

namespace lumora {

// The one Box sign-in holder of the run. Made on first use (under a lock,
// so concurrent first calls make one), which starts it: the session gets the
// application's client id and secret and the service's address from the
// settings, the four session handlers are registered (once, for the
// session as sender only), the refresh token of the secure store goes back
// into the session and the heartbeat renews the access token from it. Every
// new refresh token is written to the secure store on the thread that got it,
// before the sign-in sheet is closed; tokens and codes are never logged.
class BoxManager {
public:
    static constexpr const char* kSignedOutAccessToken = "INVALID_ACCESS_TOKEN";
    static constexpr const char* kSignedOutRefreshToken = "INVALID_REFRESH_TOKEN";

    static BoxManager& sharedManager();
    BoxManager(const BoxManager&) = delete;
    BoxManager& operator=(const BoxManager&) = delete;

    // The settings are read again (the shell does at each launch): a run
    // without the client id and secret has no Box sign-in.
    void reloadSettings();
    bool isStarted() const { return configured_; }

    // The folder-details request of the root, with no callbacks.
    void boxAPIHeartbeat();
    // Presents the sign-in sheet over the screen; false when Box is not set
    // up or the screen refused the sheet (it presents another). Main thread.
    bool login(platform::ViewController& presenter);
    // The session's access token has not expired.
    bool isActive() const;
    // Revokes at the service first (a failure still signs out), then puts
    // the signed-out values in the session and the secure store. Main
    // thread.
    void logoutFromBox();
    int logoutCount() const { return logoutCount_; }
    // Closes the sign-in's sheet if it is still up, once.
    void dismissDialog();

    // The scheme of the sign-in answers ("boxsdk-" and the client id, lower
    // case); empty while Box is not set up.
    std::string callbackScheme() const;
    // A sign-in answer that reached the application as an opened address.
    void completeSignIn(const std::string& url);
    int signInAnswers() const { return signInAnswers_; }

    platform::BoxSession& session() const { return platform::BoxSession::shared(); }
    platform::BoxClient& client() { return client_; }
    int dismissCount() const { return dismissCount_; }

private:
    BoxManager();
    void start();
    void boxDidAuthenticate(const platform::Notification& n);
    void boxAPITokensDidRefresh(const platform::Notification& n);
    void boxAPIAuthenticationDidFail(const platform::Notification& n);
    void boxAPIInitiateLogin(const platform::Notification& n);
    bool fromSession(const platform::Notification& n) const;

    bool configured_ = false;
    int logoutCount_ = 0;
    int signInAnswers_ = 0;
    int dismissCount_ = 0;
    platform::BoxClient client_{platform::BoxSession::shared()};
    // The sheet the last sign-in presented, until its end: that end closes
    // this sheet and no other (an answer refused long after, an exchange
    // failing once the sheet was cancelled and its screen shows another).
    std::weak_ptr<platform::ViewController> signInSheet_;
    std::vector<platform::NotificationObserver> observers_;
    // The sheet's dismissal on the next turn of the main loop.
    BackgroundAction deferred_;
};

}  // namespace lumora
