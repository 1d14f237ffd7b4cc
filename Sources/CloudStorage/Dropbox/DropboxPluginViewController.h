#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/Kit/Cloud/DropboxManager.h"
#include "App/Kit/Threads/BackgroundAction.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Sources/CloudStorage/Common/CloudFileCache.h"
#include "Sources/Files/iTunesSharedPluginViewController.h"

namespace lumora {

class DropboxAuthenticationView;
class PrintableContent;

// The Dropbox content source: the user's Dropbox folder by folder from "/",
// files chosen in any number of folders, a preview of one, and Next, which
// downloads the chosen files one after another into job folders of their own
// and hands them on as "DROPBOX". While no account is linked it shows the
// Connect panel and runs the sign-in around it. Every request goes through
// the shell's Dropbox holder, whose reports reach this screen while it is
// the holder's delegate. Main thread.
class DropboxPluginViewController : public iTunesSharedPluginViewController, public DropboxManagerDelegate {
public:
    static constexpr const char* kInterfaceName = "DropboxPluginViewController";
    static constexpr const char* kContentSource = "DROPBOX";
    static constexpr const char* kThumbnailSize = "iphone_bestfit";

    DropboxPluginViewController();
    explicit DropboxPluginViewController(std::string interfaceName);
    ~DropboxPluginViewController() override;
    std::string className() const override { return "DropboxPluginViewController"; }

    void loadData() override;
    void back() override;
    void printerButton() override;
    void openPreviewAtRow(std::size_t row) override;
    void onCancel() override;

    void showLoginView();
    void loginPressed();
    void applicationDidBecomeActive();
    void showAuthenticationFailView();

    // A folder path, or nothing to list the open folder again.
    void pushDropboxFolder(const std::optional<std::string>& path);
    void popDropboxFolder();
    int getSelectedCountForFolder(const platform::DropboxMetadata& folder) const;
    void addToPrintCachedSelectedFiles();
    std::optional<std::string> findDownloadedItemOnCache(const std::string& dbPath) const;
    std::optional<std::string> findThumbnailItemOnCache(const std::string& dbPath) const;

    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& table, const platform::IndexPath& ip) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView& table, const platform::IndexPath& ip) override;
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

    // Reports of the Dropbox client, through the holder.
    void restClientLoadedMetadata(platform::DropboxRestClient&,
                                  const platform::DropboxMetadataPtr& folder) override;
    void restClientLoadMetadataFailedWithError(platform::DropboxRestClient&, const platform::Error&) override;
    void restClientLoadedFile(platform::DropboxRestClient&, const std::string& destPath, const std::string&,
                              const platform::DropboxMetadataPtr& item) override;
    void restClientLoadProgress(platform::DropboxRestClient&, double fraction, const std::string&) override;
    void restClientLoadFileFailedWithError(platform::DropboxRestClient&, const platform::Error&) override;
    void restClientLoadedThumbnail(platform::DropboxRestClient&, const std::string& destPath,
                                   const platform::DropboxMetadataPtr& item) override;
    void restClientLoadThumbnailFailedWithError(platform::DropboxRestClient&, const platform::Error&,
                                                const std::string& path) override;
    void sessionDidReceiveAuthorizationFailure(platform::DropboxSession&, const std::string&) override;

    const std::vector<std::string>& foldersStack() const { return foldersStack_; }
    const std::vector<std::shared_ptr<PrintableContent>>& printableContentForPrint() const {
        return printableContentForPrint_;
    }
    const std::vector<CachedCloudFile>& cacheReusableFiles() const { return cache_.files(); }
    const std::vector<CachedCloudFile>& cacheReusableThumbnails() const { return cache_.thumbnails(); }
    bool dbAuthenticating() const { return dbAuthenticating_; }
    bool loadingPrint() const { return loadingPrint_; }
    bool loadingPreview() const { return loadingPreview_; }
    const std::shared_ptr<DropboxAuthenticationView>& dropboxAuthView() const { return dropboxAuthView_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // The download under way is cancelled and its job folder removed.
    void endWorkOfGoneScreen() override;

private:
    DropboxManager* manager() const;
    void makeLoginView();
    void showPreview(const std::string& localPath, const std::string& fileName);
    void appendPrintable(const platform::DropboxMetadata& item, const std::string& localPath);
    void continuePrintRun();
    void startFileLoad(const platform::DropboxMetadata& item);
    // Stops the running file load (if any) and takes away its job folder.
    void abandonFileLoad();
    void markVisibleRows();
    bool isSelectedPath(const std::string& path) const;
    std::string jobFilePathFor(const platform::DropboxMetadata& item) const;

    std::vector<std::string> foldersStack_;
    std::vector<std::shared_ptr<PrintableContent>> printableContentForPrint_;
    // What was brought to the device, keyed by Dropbox path.
    CloudFileCache cache_;
    // Thumbnails asked for and not yet arrived (lower-case paths, with the
    // file each goes to): a row shown again meanwhile asks no second time.
    std::map<std::string, std::string> thumbnailsOnTheWay_;
    // Thumbnails the service could not make: the row shows the image icon.
    std::set<std::string> thumbnailsFailed_;
    // The folder whose listing is on its way; its report alone fills the
    // rows.
    std::optional<std::string> listingPath_;
    std::optional<std::string> currentLoadingFilePath_;
    // Where the running file load writes: its job folder goes when the load
    // is cancelled or fails.
    std::optional<std::string> currentLoadingDestination_;
    bool loadingPrint_ = false;
    bool loadingPreview_ = false;
    std::int32_t currentPrintDownloadIndex_ = 0;
    std::int32_t progressLastDownloadIndex_ = 0;
    std::int64_t progressTotalBytesDownload_ = 0;
    std::int64_t progressTotalBytesCurrentDownload_ = 0;
    bool dbAuthenticating_ = false;
    std::shared_ptr<DropboxAuthenticationView> dropboxAuthView_;
    platform::NotificationObserver becomeActiveObserver_;
    // Brings the becoming-active notice to the screen on the main thread,
    // while it lives.
    BackgroundAction reports_;
};

}  // namespace lumora
