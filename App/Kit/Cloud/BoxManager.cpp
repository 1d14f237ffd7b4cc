/*
 * Holds the Box sign-in for the run, carrying the refresh token between the secure store and the
 * session and opening and closing the sign-in sheet. The session's notifications drive it: new
 * tokens are stored inside the handler, while closing the sheet is posted to the main loop. A
 * launch reads the settings, puts the stored token back and sends one request to renew the access
 * token. Without settings, configured_ stays false and no sheet opens.
 */
#include "App/Kit/Cloud/BoxManager.h"

#include <mutex>
#include <utility>

#include "App/Kit/Cloud/BoxAuthorization.h"
#include "App/Kit/Cloud/CloudStorageHolders.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

BoxManager& BoxManager::sharedManager() {
    static std::mutex lock;
    static BoxManager* manager = nullptr;
    std::lock_guard guard(lock);
    if (!manager) {
        // Kept for the whole run: the session's threads may post to it at
        // any time.
        manager = new BoxManager();
        // Runs under the lock, so other threads get the manager only once it is started. Nothing
        // called from start() may call sharedManager() on the same thread: the mutex is not
        // recursive.
        manager->start();
    }
    return *manager;
}

BoxManager::BoxManager() = default;

void BoxManager::start() {
    using platform::NotificationCenter;
    auto& center = NotificationCenter::defaultCenter();
    observers_.push_back(
        center.addObserver(platform::kBoxSessionDidBecomeAuthenticated,
                           [this](const platform::Notification& n) { boxDidAuthenticate(n); }));
    observers_.push_back(
        center.addObserver(platform::kBoxSessionDidRefreshTokens,
                           [this](const platform::Notification& n) { boxAPITokensDidRefresh(n); }));
    observers_.push_back(
        center.addObserver(platform::kBoxSessionDidReceiveAuthenticationError,
                           [this](const platform::Notification& n) { boxAPIAuthenticationDidFail(n); }));
    observers_.push_back(
        center.addObserver(platform::kBoxSessionDidReceiveRefreshError,
                           [this](const platform::Notification& n) { boxAPIInitiateLogin(n); }));
    // Comes after the observers are registered, because the heartbeat it may send can bring a new
    // refresh token that has to be stored.
    reloadSettings();
}

void BoxManager::reloadSettings() {
    configured_ = CloudStorageSettings::boxConfigured();
    auto& s = session();
    s.setClientId(CloudStorageSettings::value(CloudStorageSettings::kBoxClientId));
    s.setClientSecret(CloudStorageSettings::value(CloudStorageSettings::kBoxClientSecret));
    s.setBaseAddress(CloudStorageSettings::value(CloudStorageSettings::kBoxBaseAddress));
    // Drops what an earlier load left, so the session has only the stored refresh token to work
    // from.
    s.setAccessToken("");
    s.setAccessTokenExpiration({});
    const auto stored = KeychainAppService::boxToken();
    s.setRefreshToken(stored.value_or(""));
    // Without a stored token there is nothing to renew: no request leaves.
    if (configured_ && stored) boxAPIHeartbeat();
}

// Compares the sender's address with the session's. The cancel notice of the sign-in container
// carries the container as sender and is turned away here, as is a notification with another
// payload.
bool BoxManager::fromSession(const platform::Notification& n) const {
    const auto* notice = n.payload<platform::BoxSessionNotice>();
    return notice && notice->sender == &session();
}

void BoxManager::boxAPIHeartbeat() {
    // The answer is not used; the request is made so that the session renews its tokens, which
    // come back through boxAPITokensDidRefresh().
    client_.folderInfo("0");
}

bool BoxManager::isActive() const {
    return configured_ && session().isAuthorized();
}

std::string BoxManager::callbackScheme() const {
    return configured_ ? session().redirectScheme() : std::string();
}

bool BoxManager::login(platform::ViewController& presenter) {
    if (!configured_) return false;
    auto container = BoxAuthorizationNavigationController::make(session());
    container->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
    // A sheet the presenter refused (it shows another) is not one the
    // sign-in's end closes.
    if (!presenter.presentViewController(container, true)) return false;
    // Held weakly: a sheet that was cancelled and released leaves nothing for dismissDialog() to
    // close.
    signInSheet_ = container;
    return true;
}

// The second way into the code grant, beside the redirect caught in the sheet's web view; both end
// in the same session notifications.
void BoxManager::completeSignIn(const std::string& url) {
    ++signInAnswers_;
    session().performAuthorizationCodeGrant(url);
}

void BoxManager::dismissDialog() {
    ++dismissCount_;
    // Emptied before anything is closed, so a repeated call finds no sheet and only raises the
    // count.
    const auto sheet = std::exchange(signInSheet_, {}).lock();
    if (!sheet) return;
    // Its end is the session's answer, told already: not a cancel.
    if (auto container = std::dynamic_pointer_cast<BoxAuthorizationNavigationController>(sheet))
        container->signInDidEnd();
    // Must follow signInDidEnd(): the dismissal can reach viewWasDismissed(), which would
    // otherwise post a cancel for a finished sign-in.
    if (auto presenter = sheet->presentingViewController()) presenter->dismissViewController(true);
}

void BoxManager::logoutFromBox() {
    ++logoutCount_;
    auto& s = session();
    // The grant ends at the service first; signed out all the same when it
    // does not answer.
    if (configured_ && !s.refreshToken().empty() && s.refreshToken() != kSignedOutRefreshToken)
        s.revokeTokens();
    // Overwrites the tokens only after the revoke, which needs the real ones. The signed-out
    // refresh token also goes to the secure store, so after a restart reloadSettings() restores it
    // and a further logout skips the revoke.
    s.setAccessToken(kSignedOutAccessToken);
    s.setAccessTokenExpiration(platform::WallTime{});
    s.setRefreshToken(kSignedOutRefreshToken);
    KeychainAppService::setBoxToken(std::string(kSignedOutRefreshToken));
}

void BoxManager::boxDidAuthenticate(const platform::Notification& n) {
    if (!fromSession(n)) return;
    // Stored before the sheet closes.
    KeychainAppService::setBoxToken(session().refreshToken());
    // Posted, not called, because the notification can arrive on a session thread and the sheet
    // belongs to the main thread.
    deferred_.post([this] { dismissDialog(); });
}

void BoxManager::boxAPITokensDidRefresh(const platform::Notification& n) {
    if (!fromSession(n)) return;
    // Box refresh tokens work once, so the stored one is spent after a renewal and must be
    // replaced for the next launch.
    KeychainAppService::setBoxToken(session().refreshToken());
}

void BoxManager::boxAPIAuthenticationDidFail(const platform::Notification& n) {
    if (!fromSession(n)) return;
    // Closes the sheet as a success does, but leaves the stored refresh token untouched.
    deferred_.post([this] { dismissDialog(); });
}

void BoxManager::boxAPIInitiateLogin(const platform::Notification&) {
    // The browser shows its failure panel; the holder has nothing to do.
}

}  // namespace lumora
