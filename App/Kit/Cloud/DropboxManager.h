#pragma once

#include <memory>
#include <string>

#include "Platform/CloudStorage/Dropbox/DropboxRestClient.h"
#include "Platform/CloudStorage/Dropbox/DropboxSession.h"

namespace platform {
class ViewController;
}

namespace lumora {

// What listens to the Dropbox holder: the file client's reports and the
// session's authorization failure, forwarded unchanged.
class DropboxManagerDelegate : public platform::DropboxRestClientDelegate,
                               public platform::DropboxSessionDelegate {};

// The Dropbox holder the shell makes once and keeps for the run. It owns the
// session (installed as the shared one: the application's key and secret
// from the settings, the root "dropbox", the service's base address) and the
// one file client, made on first use and again after it was dropped, and
// passes every report on to its current delegate at once (dropped while
// there is none). The access record lives only in the secure store.
// Main thread.
class DropboxManager : public DropboxManagerDelegate {
public:
    DropboxManager();
    ~DropboxManager() override;
    DropboxManager(const DropboxManager&) = delete;
    DropboxManager& operator=(const DropboxManager&) = delete;

    // The application's key and secret are both set.
    bool isConfigured() const { return configured_; }
    bool isLinked() const;
    // Starts the sign-in: the service's page opens in the system browser;
    // the answer comes back through handleOpenURL. False when the key is not
    // set or the page could not be opened.
    bool linkFromController(platform::ViewController& controller);
    // Signs out (revoking at the service first) and forgets the account.
    void unlinkAll();
    int unlinkCount() const { return unlinkCount_; }
    // True for the application's Dropbox sign-in answers ("db-" and the
    // key); a right answer to the open attempt links the account.
    bool handleOpenURL(const std::string& url);

    // The one file client, made when there is none; the holder is its
    // receiver.
    platform::DropboxRestClient& restClient();
    // Drops the client (what it runs is cancelled); the next use makes one.
    void setRestClient(std::nullptr_t);
    bool hasRestClient() const { return restClient_ != nullptr; }
    int restClientsMade() const { return restClientsMade_; }

    DropboxManagerDelegate* delegate() const { return delegate_; }
    void setDelegate(DropboxManagerDelegate* delegate) { delegate_ = delegate; }

    const std::shared_ptr<platform::DropboxSession>& session() const { return session_; }

    // Forwarded reports.
    void restClientLoadedMetadata(platform::DropboxRestClient& c,
                                  const platform::DropboxMetadataPtr& m) override;
    void restClientMetadataUnchangedAtPath(platform::DropboxRestClient& c, const std::string& path) override;
    void restClientLoadMetadataFailedWithError(platform::DropboxRestClient& c,
                                               const platform::Error& e) override;
    void restClientLoadedFile(platform::DropboxRestClient& c, const std::string& destPath,
                              const std::string& contentType, const platform::DropboxMetadataPtr& m) override;
    void restClientLoadProgress(platform::DropboxRestClient& c, double fraction,
                                const std::string& destPath) override;
    void restClientLoadFileFailedWithError(platform::DropboxRestClient& c, const platform::Error& e) override;
    void restClientLoadedThumbnail(platform::DropboxRestClient& c, const std::string& destPath,
                                   const platform::DropboxMetadataPtr& m) override;
    void restClientLoadThumbnailFailedWithError(platform::DropboxRestClient& c, const platform::Error& e,
                                                const std::string& path) override;
    void sessionDidReceiveAuthorizationFailure(platform::DropboxSession& s,
                                               const std::string& userId) override;

private:
    bool configured_ = false;
    int unlinkCount_ = 0;
    int restClientsMade_ = 0;
    std::shared_ptr<platform::DropboxSession> session_;
    std::unique_ptr<platform::DropboxRestClient> restClient_;
    DropboxManagerDelegate* delegate_ = nullptr;
};

}  // namespace lumora
