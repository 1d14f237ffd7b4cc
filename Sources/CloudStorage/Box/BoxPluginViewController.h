#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Threads/BackgroundAction.h"
#include "Platform/CloudStorage/Box/BoxClient.h"
#include "Platform/CloudStorage/Box/BoxItem.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/ScrollView.h"
#include "Sources/CloudStorage/Box/BoxFolderTrail.h"
#include "Sources/CloudStorage/Common/CloudFileCache.h"
#include "Sources/Files/iTunesSharedPluginViewController.h"

namespace lumora {

class BoxAuthenticationView;
class BoxManager;
class FileCellBox;
class PrintableContent;

// The Box content source: the user's folders from the root ("0"), files
// chosen in any number of folders, a preview of one, and Next, which takes
// the chosen files one after another (from the screen's cache or
// downloaded into a job folder of their own) and hands them on as "BOX".
// While the user is not signed in it shows the Connect panel. Where it
// stands is its folder trail, what it brought to the device its file cache
// (keyed by item id).
//
// The Box client answers on its own thread; every answer hops to the main
// thread (waiting there) and touches the screen only there. The main thread
// never waits for the client: cancelling is a flag, and an answer of a
// request that is no longer the running one changes nothing.
class BoxPluginViewController : public iTunesSharedPluginViewController, public platform::ScrollViewDelegate {
public:
    static constexpr const char* kInterfaceName = "BoxPluginViewController";
    static constexpr const char* kContentSource = "BOX";
    static constexpr const char* kRootFolderId = BoxFolderTrail::kRootFolderId;
    static constexpr double kFailureButtonBottomGap = 93;
    static constexpr const char* kListingFields =
        "type,id,sequence_id,etag,name,created_at,modified_at,description,size,path_collection,shared_link,"
        "folder_upload_email,parent,item_status,item_collection";

    BoxPluginViewController() : BoxPluginViewController(kInterfaceName) {}
    explicit BoxPluginViewController(std::string interfaceName);
    ~BoxPluginViewController() override;
    std::string className() const override { return "BoxPluginViewController"; }

    void loadData() override;
    void back() override;
    void printerButton() override;
    // The detail button of a file row: the preview.
    void openPreviewAtRow(std::size_t row) override;
    void onCancel() override;

    // Signed in (the authenticated notice, or directly), not signed in.
    void boxUserDidLogin();
    void boxUserDidNotLogin();
    void loginPressed();
    void showLoginView();
    void showAuthenticationFailView();
    void showAuthenticationFailViewWithTitleAndDescription(const std::string& title,
                                                           const std::string& description);

    // A folder, or nothing for the root.
    void pushBoxFolderFirst(platform::BoxItemPtr folder, bool first);
    void popBoxFolder();
    void loadFolder(bool first);

    int getSelectedCountForFolder(const platform::BoxItem& folder) const;
    // "0/123/456" for item 456 inside folder 123 of the root.
    static std::string pathForBoxModel(const platform::BoxItem& item);

    void downloadThumbnails();
    void applyImageToCell(const std::string& localPath, FileCellBox& cell);
    void cancelThumbnailOperations();
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;

    void downloadNextFile();
    void addToPrintCachedSelectedFiles();
    std::optional<std::string> findDownloadedItemOnCache(const std::string& id) const;
    std::optional<std::string> findThumbnailItemOnCache(const std::string& id) const;

    std::size_t tableViewNumberOfRowsInSection(platform::TableView& table, std::size_t section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& table, const platform::IndexPath& ip) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView& table, const platform::IndexPath& ip) override;
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

    const platform::BoxItemPtr& rootFolder() const { return trail_.folder(); }
    const std::vector<platform::BoxItemPtr>& itemsCollection() const { return itemsCollection_; }
    const std::map<std::string, platform::BoxRequestPtr>& currentThumbDownloads() const {
        return currentThumbDownloads_;
    }
    const std::vector<std::shared_ptr<PrintableContent>>& printableContentForPrint() const {
        return printableContentForPrint_;
    }
    const std::vector<CachedCloudFile>& cacheReusableFiles() const { return cache_.files(); }
    const std::vector<CachedCloudFile>& cacheReusableThumbnails() const { return cache_.thumbnails(); }
    const std::shared_ptr<BoxAuthenticationView>& boxAuthView() const { return boxAuthView_; }
    const platform::BoxRequestPtr& currentDownloadingFile() const { return currentDownloadingFile_; }
    std::int32_t currentPrintDownloadIndex() const { return currentPrintDownloadIndex_; }
    bool isListing() const { return listing_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation from) override;
    // The download under way is cancelled and its job folder removed.
    void endWorkOfGoneScreen() override;

private:
    BoxManager* manager() const;
    void hideTableAtOnce();
    void observeSession();
    void replaceAuthView();
    void listingArrived(std::vector<platform::BoxItemPtr> items);
    void listingFailed();
    void startFileDownload(const platform::BoxItemPtr& item, bool forPreview);
    void fileArrived(const platform::BoxRequestPtr& request, const std::string& path, const std::string& id,
                     const platform::BoxItemPtr& item, bool forPreview);
    void fileFailed(const platform::BoxRequestPtr& request, bool forPreview);
    void fileProgress(const platform::BoxRequestPtr& request, std::int64_t total, std::int64_t received,
                      bool forPreview);
    void finishPrintRun();
    // Stops the running download (if any) and takes away its job folder.
    void abandonFileDownload();
    void thumbnailArrived(const std::string& id, const std::string& path,
                          const std::weak_ptr<FileCellBox>& row);
    void thumbnailFailed(const std::string& id, const std::weak_ptr<FileCellBox>& row);
    void markVisibleRows();
    bool isSelectedId(const std::string& id) const;
    // Whether the file's name makes it a picture (with a thumbnail to fetch).
    static bool isImageName(const std::string& name);

    BoxFolderTrail trail_;
    std::vector<platform::BoxItemPtr> itemsCollection_;
    std::map<std::string, platform::BoxRequestPtr> currentThumbDownloads_;
    std::vector<std::shared_ptr<PrintableContent>> printableContentForPrint_;
    std::shared_ptr<BoxAuthenticationView> boxAuthView_;
    CloudFileCache cache_;
    std::int32_t currentPrintDownloadIndex_ = 0;
    std::int64_t progressTotalBytesDownload_ = 0;
    std::int64_t progressTotalBytesCurrentDownload_ = 0;
    platform::BoxRequestPtr currentDownloadingFile_;
    // Where the running download and each running thumbnail write: a
    // cancelled or failed one takes its job folder away.
    std::optional<std::filesystem::path> currentDownloadDestination_;
    std::map<std::string, std::filesystem::path> thumbDestinations_;
    platform::BoxRequestPtr currentListing_;
    bool listing_ = false;
    std::vector<platform::NotificationObserver> observers_;
    // Brings the client's answers and the session's notices to the screen
    // on the main thread, while it lives.
    BackgroundAction reports_;
};

}  // namespace lumora
