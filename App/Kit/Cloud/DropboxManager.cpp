/*
 * Ties the application's Dropbox session and file client to one replaceable delegate. The
 * constructor reads the settings, builds the session over the keychain record and installs it as
 * the shared one; the client is made later, on demand. Both report to this object, which passes
 * each report to delegate_ if one is set. Finished files and thumbnails are first moved to secure
 * storage, so their reports carry a new path.
 */
#include "App/Kit/Cloud/DropboxManager.h"

#include "App/Kit/Cloud/CloudStorageHolders.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Platform/UI/Application.h"
#include "Sources/Model/LMFileManager.h"

namespace lumora {

// configured_ is settled here once: keys stored later take effect only in a newly made holder. The
// session is built even without keys, so the other methods can use session_ without a null check.
DropboxManager::DropboxManager() : configured_(CloudStorageSettings::dropboxConfigured()) {
    platform::DropboxSession::Configuration configuration;
    configuration.appKey = CloudStorageSettings::value(CloudStorageSettings::kDropboxAppKey);
    configuration.appSecret = CloudStorageSettings::value(CloudStorageSettings::kDropboxAppSecret);
    configuration.root = "dropbox";
    configuration.baseAddress = CloudStorageSettings::value(CloudStorageSettings::kDropboxBaseAddress);
    platform::DropboxSession::CredentialStore store;
    // Neither function captures the holder, so the session may still call them after the holder is
    // gone.
    store.load = [] { return KeychainAppService::dropboxToken(); };
    store.store = [](const std::optional<std::string>& record) {
        return KeychainAppService::setDropboxToken(record);
    };
    session_ = std::make_shared<platform::DropboxSession>(std::move(configuration), std::move(store));
    session_->setDelegate(this);
    platform::DropboxSession::setSharedSession(session_);
}

DropboxManager::~DropboxManager() {
    // The session is shared and can outlive this object, so the plain pointer back to it has to be
    // cleared first.
    session_->setDelegate(nullptr);
    if (restClient_) restClient_->setDelegate(nullptr);
    // Another holder may have installed its own session since; only this one's is taken out of the
    // shared place.
    if (platform::DropboxSession::sharedSession() == session_)
        platform::DropboxSession::setSharedSession(nullptr);
}

bool DropboxManager::isLinked() const {
    return configured_ && session_->isLinked();
}

bool DropboxManager::linkFromController(platform::ViewController&) {
    if (!configured_) return false;
    const auto page = session_->beginSignIn();
    // True means that the page was opened, not that an account is linked.
    return page && platform::Application::sharedApplication().openURL(*page);
}

void DropboxManager::unlinkAll() {
    // Counts calls, whether or not an account was linked. The file client is kept.
    ++unlinkCount_;
    session_->unlinkAll();
}

bool DropboxManager::handleOpenURL(const std::string& url) {
    return configured_ && session_->handleOpenURL(url);
}

platform::DropboxRestClient& DropboxManager::restClient() {
    if (!restClient_) {
        restClient_ = std::make_unique<platform::DropboxRestClient>(session_);
        ++restClientsMade_;
    }
    // Only a client without a receiver gets the holder; a receiver that someone else set on it
    // stays.
    if (!restClient_->delegate()) restClient_->setDelegate(this);
    return *restClient_;
}

void DropboxManager::setRestClient(std::nullptr_t) {
    // restClientsMade_ is not lowered: after one client is dropped, the next restClient() call
    // raises it from 1 to 2.
    restClient_.reset();
}

void DropboxManager::restClientLoadedMetadata(platform::DropboxRestClient& c,
                                              const platform::DropboxMetadataPtr& m) {
    if (delegate_) delegate_->restClientLoadedMetadata(c, m);
}

void DropboxManager::restClientMetadataUnchangedAtPath(platform::DropboxRestClient& c,
                                                       const std::string& path) {
    if (delegate_) delegate_->restClientMetadataUnchangedAtPath(c, path);
}

void DropboxManager::restClientLoadMetadataFailedWithError(platform::DropboxRestClient& c,
                                                           const platform::Error& e) {
    if (delegate_) delegate_->restClientLoadMetadataFailedWithError(c, e);
}

void DropboxManager::restClientLoadedFile(platform::DropboxRestClient& c, const std::string& destPath,
                                          const std::string& contentType,
                                          const platform::DropboxMetadataPtr& m) {
    // The move comes before the delegate check, so the file leaves destPath even when nobody
    // listens. The delegate must use the path it is given: progress reports still name the old
    // destPath.
    const auto path = LMFileManager::moveFileToSecureStorage(destPath).string();
    if (delegate_) delegate_->restClientLoadedFile(c, path, contentType, m);
}

void DropboxManager::restClientLoadProgress(platform::DropboxRestClient& c, double fraction,
                                            const std::string& destPath) {
    if (delegate_) delegate_->restClientLoadProgress(c, fraction, destPath);
}

void DropboxManager::restClientLoadFileFailedWithError(platform::DropboxRestClient& c,
                                                       const platform::Error& e) {
    if (delegate_) delegate_->restClientLoadFileFailedWithError(c, e);
}

void DropboxManager::restClientLoadedThumbnail(platform::DropboxRestClient& c, const std::string& destPath,
                                               const platform::DropboxMetadataPtr& m) {
    // As for files, the delegate gets the path after the move, while a failure report keeps the
    // path it came with.
    const auto path = LMFileManager::moveFileToSecureStorage(destPath).string();
    if (delegate_) delegate_->restClientLoadedThumbnail(c, path, m);
}

void DropboxManager::restClientLoadThumbnailFailedWithError(platform::DropboxRestClient& c,
                                                            const platform::Error& e,
                                                            const std::string& path) {
    if (delegate_) delegate_->restClientLoadThumbnailFailedWithError(c, e, path);
}

void DropboxManager::sessionDidReceiveAuthorizationFailure(platform::DropboxSession& s,
                                                           const std::string& userId) {
    if (delegate_) delegate_->sessionDidReceiveAuthorizationFailure(s, userId);
}

}  // namespace lumora
