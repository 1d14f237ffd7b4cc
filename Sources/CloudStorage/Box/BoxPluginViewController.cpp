/*
 * Runs the Box screen: it lists the open folder, fetches thumbnails for its image rows and
 * downloads files for a preview or a print run. A listing fills itemsCollection_, while
 * selectedFiles_ holds the chosen files and is what a print run walks through. Requests answer on
 * the client's thread and hand over to the main thread, where the shared state is changed. A
 * listing or file download takes effect only while its handle is the current one. One file
 * download runs at a time, so currentDownloadingFile_ also tells preview and print that the screen
 * is busy.
 */
#include "Sources/CloudStorage/Box/BoxPluginViewController.h"

#include <algorithm>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Cloud/BoxManager.h"
#include "App/Kit/Helpers/DateHelper.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Helpers/NumberHelper.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Screens/ShellServices.h"
#include "App/Kit/Widgets/FileCell.h"
#include "Platform/Foundation/AsciiText.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "Sources/CloudStorage/Box/BoxAuthenticationView.h"
#include "Sources/CloudStorage/Common/CloudFolderPath.h"
#include "Sources/Model/LMFileManager.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {

namespace {

using platform::BoxItem;
using platform::BoxItemPtr;
using platform::BoxRequestPtr;

}  // namespace

// The icon table decides what counts as an image, so the icon of a row and the choice to fetch a
// thumbnail for it cannot disagree.
bool BoxPluginViewController::isImageName(const std::string& name) {
    return fileTypeIconName(name) == "files_ico_image_64_";
}

BoxPluginViewController::BoxPluginViewController(std::string interfaceName)
    : iTunesSharedPluginViewController(std::move(interfaceName)) {}

BoxPluginViewController::~BoxPluginViewController() {
    // Taken from under a job's details (home), the screen goes with its
    // download under way.
    BoxPluginViewController::endWorkOfGoneScreen();
}

// Does nothing without a running download, so a second call is harmless: the first one has already
// reset the handle through abandonFileDownload.
void BoxPluginViewController::endWorkOfGoneScreen() {
    if (!currentDownloadingFile_) return;
    platform::Log::info(platform::LogCategory::App,
                        "Box: the screen has gone; its download is cancelled and its job folder removed");
    abandonFileDownload();
    printableContentForPrint_.clear();
}

// Gives null when there is no shell or the shell has no manager, so the result has to be tested
// before use.
BoxManager* BoxPluginViewController::manager() const {
    auto shell = shellServices();
    return shell ? shell->boxManager() : nullptr;
}

// The table hides at once rather than fading: a listing that arrives
// before a fade ends would otherwise show its rows and then have the fade's
// end hide them.
void BoxPluginViewController::hideTableAtOnce() {
    iTunesSharedTableView()->setHidden(true);
}

// Set-up.

void BoxPluginViewController::viewDidLoad() {
    // Before the base's set-up, which lists the root already.
    printableContentForPrint_.clear();
    cache_.clear();
    currentThumbDownloads_.clear();
    iTunesSharedPluginViewController::viewDidLoad();
    // This title stands until the first listing arrives; listingArrived then puts the folder's
    // name or "All Files" in its place.
    setTitle("Box");
    noFilesLabel()->setText(platform::localizedString("No files"));
    // Makes the screen the table's scroll delegate; without it scrollViewDidEndDecelerating would
    // not run, and rows scrolled into view would get no thumbnails.
    addFilesLabel()->setText("");
    static_cast<platform::ScrollView&>(*iTunesSharedTableView())
        .setDelegate(weakSelf<platform::ScrollViewDelegate>());
    observeSession();
}

void BoxPluginViewController::observeSession() {
    auto& center = platform::NotificationCenter::defaultCenter();
    // The address of the shared session serves as its identity: a notice counts as the session's
    // own when its sender is this pointer.
    const void* session = &platform::BoxSession::shared();
    const auto handle = [this, token = reports_.token()](bool signedIn) {
        // Posted on the client's thread (or the one that handed over the
        // redirect): the screen hears it on the main thread.
        token.post([this, signedIn] {
            if (signedIn) {
                boxUserDidLogin();
            } else {
                boxUserDidNotLogin();
            }
        });
    };
    const auto fromSession = [session](const platform::Notification& n) {
        const auto* notice = n.payload<platform::BoxSessionNotice>();
        return notice && notice->sender == session;
    };
    observers_.push_back(center.addObserver(platform::kBoxSessionDidBecomeAuthenticated,
                                            [handle, fromSession](const platform::Notification& n) {
                                                if (fromSession(n)) handle(true);
                                            }));
    // Any sender: the sign-in page's Cancel comes from its container.
    observers_.push_back(center.addObserver(platform::kBoxSessionDidReceiveAuthenticationError,
                                            [handle](const platform::Notification&) { handle(false); }));
    observers_.push_back(center.addObserver(platform::kBoxSessionDidReceiveRefreshError,
                                            [handle, fromSession](const platform::Notification& n) {
                                                if (fromSession(n)) handle(false);
                                            }));
}

// Files may have been chosen before the screen was covered, so the count and the next button are
// set from selectedFiles_ on each appearance.
void BoxPluginViewController::viewWillAppear(bool animated) {
    iTunesSharedPluginViewController::viewWillAppear(animated);
    if (selectedFiles_.empty()) hideSelectedCount();
    if (AppAdditions::isTablet()) {
        enableDetailNext();
    } else if (auto& next = navigationItem().rightBarButtonItem) {
        next->setEnabled(!selectedFiles_.empty());
    }
}

void BoxPluginViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation from) {
    iTunesSharedPluginViewController::didRotateFromInterfaceOrientation(from);
    updateSelectedCount();
}

// Folders.

void BoxPluginViewController::pushBoxFolderFirst(platform::BoxItemPtr folder, bool first) {
    // Touches stay off until listingArrived or listingFailed turns them on again, so that no row
    // of the old folder is tapped while the new one is loading.
    iTunesSharedTableView()->setUserInteractionEnabled(false);
    trail_.open(std::move(folder));
    loadFolder(first);
}

// From folder 456 inside 123, the trail moves to 123, whose own path is rebuilt as the root alone.
// Going up once more gives a folder with id "0", which atRoot recognises by that id although the
// folder is not null.
void BoxPluginViewController::popBoxFolder() {
    iTunesSharedTableView()->setUserInteractionEnabled(false);
    trail_.goUp();
    loadFolder(false);
}

void BoxPluginViewController::loadFolder(bool) {
    hideTableAtOnce();
    stopScroll();
    loadingView()->startLoading(platform::localizedString("Loading your files..."));
    auto* holder = manager();
    if (!holder) return;
    listing_ = true;
    const auto folderId = trail_.folderId();
    // Each answer comes on the client's thread, which waits until the
    // screen has it (the screen's state is the main thread's); the main
    // thread never waits for the client.
    const auto token = reports_.token();
    // Only the newest listing counts: a folder opened while another was on
    // its way shows its own items.
    auto request = std::make_shared<BoxRequestPtr>();
    *request = holder->client().folderItems(
        folderId, kListingFields,
        [this, token, request](std::vector<BoxItemPtr> items) {
            token.send([&] {
                if (currentListing_ == *request) listingArrived(std::move(items));
            });
        },
        [this, token, request](const platform::Error&) {
            token.send([&] {
                if (currentListing_ == *request) listingFailed();
            });
        });
    currentListing_ = *request;
}

// Puts a listing on the screen. The two lists are filled in the same order, one entry per item, so
// a row number fits both.
void BoxPluginViewController::listingArrived(std::vector<BoxItemPtr> items) {
    currentListing_.reset();
    listing_ = false;
    itemsCollection_ = std::move(items);
    filesArray_.clear();
    for (const auto& item : itemsCollection_) {
        FileSelectedForPrint row;
        row.fileName = item->name;
        row.boxItem = item;
        filesArray_.push_back(std::move(row));
    }
    setTitle(trail_.folder() ? trail_.folder()->name : platform::localizedString("All Files"));
    auto table = iTunesSharedTableView();
    table->reloadData();
    table->setUserInteractionEnabled(true);
    // The offset still belongs to the folder shown before; without this the new one could open
    // part way down.
    table->setContentOffset({0, 0}, false);
    if (!itemsCollection_.empty()) {
        emptyView()->setHidden(true);
        showTable();
        // This comes after the reload and the showing of the table, because downloadThumbnails
        // works on the cells the table has for the new items.
        downloadThumbnails();
    } else {
        emptyView()->setHidden(false);
        hideTableAtOnce();
    }
    loadingView()->stop();
}

// Touches are turned on again here as well, since listingArrived will not run for this request.
// Either branch empties the lists and shows the failure panel; without a connection its title
// differs and a notification is added.
void BoxPluginViewController::listingFailed() {
    currentListing_.reset();
    listing_ = false;
    iTunesSharedTableView()->setUserInteractionEnabled(true);
    closeLoadingBar();
    if (isInternetReachable()) {
        showAuthenticationFailView();
    } else {
        showAuthenticationFailViewWithTitleAndDescription(
            platform::localizedString("boxnet_network_failure"),
            platform::localizedString("kv_not_remove_boxnet_files"));
        NotificationView::showNotificationTypeWithTimerDelegateShowView(
            platform::localizedString("notification9"), NotificationViewType::Error, true, {}, view());
    }
    loadingView()->stop();
}

std::string BoxPluginViewController::pathForBoxModel(const BoxItem& item) {
    return BoxFolderTrail::pathOf(item);
}

// Paths are built from ids, so folders of the same name are not confused. A chosen file 456 has
// the path "0/123/456", which is tested against "0/123" when the row of folder 123 is drawn.
int BoxPluginViewController::getSelectedCountForFolder(const BoxItem& folder) const {
    const auto folderPath = pathForBoxModel(folder);
    return static_cast<int>(
        std::count_if(selectedFiles_.begin(), selectedFiles_.end(), [&](const FileSelectedForPrint& f) {
            return f.boxItem && liesInFolder(pathForBoxModel(*f.boxItem), folderPath);
        }));
}

// Thumbnails.

void BoxPluginViewController::scrollViewDidEndDecelerating(platform::ScrollView&) {
    downloadThumbnails();
}

// Goes through all rows but works only on those for which the table has a cell with an empty
// thumbnail. It runs after a listing and each time scrolling comes to rest, so pictures are
// requested as rows come into view.
void BoxPluginViewController::downloadThumbnails() {
    auto* holder = manager();
    auto table = iTunesSharedTableView();
    const int size = platform::Application::sharedApplication().screenScale() == 2.0 ? 64 : 32;
    const auto token = reports_.token();
    for (std::size_t row = 0; row < itemsCollection_.size(); ++row) {
        auto cell = std::dynamic_pointer_cast<FileCellBox>(table->cellForRowAtIndexPath({0, row}));
        if (!cell || !cell->thumbnail()->image().isEmpty()) continue;
        const auto& item = itemsCollection_[row];
        if (!item->isFile() || !isImageName(item->name)) continue;
        const auto id = cell->boxModelID();
        if (const auto cached = findThumbnailItemOnCache(id)) {
            applyImageToCell(*cached, *cell);
            continue;
        }
        // One request per thumbnail: a row that comes to rest again while
        // its picture is on the way waits for that one.
        if (!holder || currentThumbDownloads_.count(id)) continue;
        const auto destination = platform::BoxClient::destinationIn(PrintableContent::getPathForJob(), id);
        std::weak_ptr<FileCellBox> weakRow = cell;
        // The destination is kept beside the request because a failed or cancelled download has to
        // have its folder removed.
        thumbDestinations_[id] = destination;
        currentThumbDownloads_[id] = holder->client().downloadThumbnail(
            id, destination, size,
            [this, token, destination, weakRow](const std::string& fileId) {
                token.send([&] { thumbnailArrived(fileId, destination.string(), weakRow); });
            },
            [this, token, id, weakRow](const platform::Error&) {
                token.send([&] { thumbnailFailed(id, weakRow); });
            });
    }
}

// The file is moved to secure storage and cached whether or not its row still exists, so a later
// visit finds it without a request. The cell may have been reused meanwhile, so it takes the
// picture only if it still carries the same id.
void BoxPluginViewController::thumbnailArrived(const std::string& id, const std::string& path,
                                               const std::weak_ptr<FileCellBox>& row) {
    currentThumbDownloads_.erase(id);
    thumbDestinations_.erase(id);
    const auto stored = LMFileManager::moveFileToSecureStorage(path).string();
    cache_.keepThumbnail(stored, id);
    if (auto cell = row.lock(); cell && cell->boxModelID() == id) applyImageToCell(stored, *cell);
}

void BoxPluginViewController::thumbnailFailed(const std::string& id, const std::weak_ptr<FileCellBox>& row) {
    currentThumbDownloads_.erase(id);
    if (const auto found = thumbDestinations_.find(id); found != thumbDestinations_.end()) {
        LMFileManager::discardDownloadFolder(found->second);
        thumbDestinations_.erase(found);
    }
    // With no items left there is no row to mark, so only the bookkeeping above is done.
    if (itemsCollection_.empty()) return;
    if (auto cell = row.lock(); cell && cell->boxModelID() == id) {
        cell->thumbnail()->setImageNamed("files_ico_image_64_");
        cell->loadingIndicator()->stopAnimating();
    }
}

// Data that cannot be read, or that gives no picture, leads to the general image icon. The spinner
// stops either way, so a row does not go on looking as if it were loading.
void BoxPluginViewController::applyImageToCell(const std::string& localPath, FileCellBox& cell) {
    std::shared_ptr<platform::Image> picture;
    if (const auto bytes = LMFileManager::readDataFromSecureStorage(localPath))
        picture = platform::Image::imageWithData(*bytes);
    if (picture) {
        cell.thumbnail()->setImage(platform::ResizableImage::fromImage(picture));
        cell.thumbnail()->setContentMode(platform::ContentMode::ScaleAspectFill);
    } else {
        cell.thumbnail()->setImageNamed("files_ico_image_64_");
    }
    cell.loadingIndicator()->stopAnimating();
}

void BoxPluginViewController::cancelThumbnailOperations() {
    // The map is taken over before anything is cancelled, so the member is already empty while the
    // loop runs. The clear makes that certain, as a moved-from map has no guaranteed content.
    auto running = std::move(currentThumbDownloads_);
    currentThumbDownloads_.clear();
    for (auto& [id, request] : running) {
        if (request) request->cancel();
        if (const auto found = thumbDestinations_.find(id); found != thumbDestinations_.end()) {
            LMFileManager::discardDownloadFolder(found->second);
            thumbDestinations_.erase(found);
        }
    }
}

// Caches.

std::optional<std::string> BoxPluginViewController::findDownloadedItemOnCache(const std::string& id) const {
    return cache_.file(id);
}

std::optional<std::string> BoxPluginViewController::findThumbnailItemOnCache(const std::string& id) const {
    return cache_.thumbnail(id);
}

// Downloads: the print run and the preview share one running request.

void BoxPluginViewController::startFileDownload(const BoxItemPtr& item, bool forPreview) {
    auto* holder = manager();
    if (!holder) return;
    const auto destination =
        platform::BoxClient::destinationIn(PrintableContent::getPathForJob(), item->name);
    const auto token = reports_.token();
    auto slot = std::make_shared<BoxRequestPtr>();
    *slot = holder->client().downloadFile(
        item->id, destination, item->size,
        [this, token, slot, destination, item, forPreview](const std::string& fileId, std::int64_t) {
            token.send([&] { fileArrived(*slot, destination.string(), fileId, item, forPreview); });
        },
        [this, token, slot, forPreview](const platform::Error&) {
            token.send([&] { fileFailed(*slot, forPreview); });
        },
        [this, token, slot, forPreview](std::int64_t total, std::int64_t received) {
            token.send([&] { fileProgress(*slot, total, received, forPreview); });
        });
    currentDownloadingFile_ = *slot;
    currentDownloadDestination_ = destination;
}

// Resetting the handle is what silences the request: answers that come later no longer match it.
// The destination is discarded too, so a partial file does not stay behind.
void BoxPluginViewController::abandonFileDownload() {
    if (currentDownloadingFile_) currentDownloadingFile_->cancel();
    currentDownloadingFile_.reset();
    if (currentDownloadDestination_) LMFileManager::discardDownloadFolder(*currentDownloadDestination_);
    currentDownloadDestination_.reset();
}

void BoxPluginViewController::fileArrived(const BoxRequestPtr& request, const std::string& path,
                                          const std::string& id, const BoxItemPtr& item, bool forPreview) {
    // A run cancelled (or replaced) meanwhile keeps nothing of it.
    if (!request || request != currentDownloadingFile_) {
        // With nothing running, the bar is a leftover and is closed. If another download has
        // started, the bar belongs to that one and stays.
        if (!currentDownloadingFile_) closeLoadingBar();
        return;
    }
    const auto stored = LMFileManager::moveFileToSecureStorage(path).string();
    cache_.keepFile(stored, id);
    // The handle is cleared before the run goes on, because downloadNextFile may store a new one
    // that a later reset would lose. The destination is only forgotten, not discarded, as the file
    // has already been moved.
    currentDownloadingFile_.reset();
    currentDownloadDestination_.reset();
    const auto index = static_cast<std::size_t>(currentPrintDownloadIndex_);
    if (forPreview) {
        closeLoadingBar();
        setOwnButtonsEnabled(true);
        // Opened when the person is on the screen, not over what covers it.
        whenShown([this, stored, name = item->name] { showPreviewOfFile(stored, name); },
                  [stored] { LMFileManager::discardDownloadFolder(stored); });
        return;
    }
    if (index >= selectedFiles_.size()) return;
    auto& chosen = selectedFiles_[index];
    chosen.sourceUrl = stored;
    printableContentForPrint_.push_back(PrintableContent::contentWithDataFileNameUrlShouldRender(
        std::nullopt, chosen.boxItem->name, std::filesystem::path(stored), false));
    ++currentPrintDownloadIndex_;
    if (currentPrintDownloadIndex_ < static_cast<std::int32_t>(selectedFiles_.size())) {
        // The finished file's size joins the base to which fileProgress adds the bytes of the next
        // one.
        progressTotalBytesCurrentDownload_ += chosen.boxItem->size;
        downloadNextFile();
        return;
    }
    finishPrintRun();
}

// A failure ends the whole print run. Files that arrived before it stay in the cache, so the next
// run starts from the first file but takes those without a download.
void BoxPluginViewController::fileFailed(const BoxRequestPtr& request, bool forPreview) {
    // The failure of a request the user cancelled shows nothing.
    if (!request || request != currentDownloadingFile_) return;
    abandonFileDownload();
    closeLoadingBar();
    setOwnButtonsEnabled(true);
    // A failed preview only closes the bar and frees the buttons; the notification is for print
    // runs.
    if (forPreview) return;
    // Told where the person meets it: on the screen, when back on it.
    whenShown([this] {
        NotificationView::showNotificationTypeWithTimerDelegateShowView(
            platform::localizedString("boxnet_download_failure_files"), NotificationViewType::Error, true, {},
            view());
    });
}

void BoxPluginViewController::fileProgress(const BoxRequestPtr& request, std::int64_t total,
                                           std::int64_t received, bool forPreview) {
    if (!request || request != currentDownloadingFile_) return;
    if (forPreview) {
        percentUpdate(total > 0 ? static_cast<double>(received) / static_cast<double>(total) : 1);
        showBytesProgress(static_cast<double>(received), static_cast<double>(total));
        return;
    }
    // Counts the files already dealt with as well. With files of 300 and 700 bytes and the first
    // one cached, the base is 300; once 350 bytes of the second have come, done is 650 and the bar
    // stands at 650 / 1000 = 0.65.
    const double done = static_cast<double>(received + progressTotalBytesCurrentDownload_);
    // Files of no bytes at all give a full bar, not a division by zero.
    percentUpdate(progressTotalBytesDownload_ > 0 ? done / static_cast<double>(progressTotalBytesDownload_)
                                                  : 1);
    showBytesProgress(done, static_cast<double>(progressTotalBytesDownload_));
}

// The print run.

void BoxPluginViewController::printerButton() {
    if (selectedFiles_.empty() || currentDownloadingFile_) return;
    setOwnButtonsEnabled(false);
    printableContentForPrint_.clear();
    showLoadingBar("Downloading files...");
    progressTotalBytesDownload_ = 0;
    for (const auto& file : selectedFiles_) progressTotalBytesDownload_ += file.boxItem->size;
    progressTotalBytesCurrentDownload_ = 0;
    currentPrintDownloadIndex_ = 0;
    downloadNextFile();
}

// Takes cached files from the current index on and stops at the first that is missing, which keeps
// the printed order equal to the chosen one. The index and the contents grow together, so during a
// run the index is also the number of contents ready.
void BoxPluginViewController::addToPrintCachedSelectedFiles() {
    while (currentPrintDownloadIndex_ < static_cast<std::int32_t>(selectedFiles_.size())) {
        const auto& item = *selectedFiles_[static_cast<std::size_t>(currentPrintDownloadIndex_)].boxItem;
        const auto cached = findDownloadedItemOnCache(item.id);
        if (!cached || cached->empty()) break;
        auto content = PrintableContent::contentWithDataFileNameUrlShouldRender(
            std::nullopt, item.name, std::filesystem::path(*cached), false);
        if (const auto thumbnail = findThumbnailItemOnCache(item.id); thumbnail && !thumbnail->empty())
            content->setThumbnailPath(*thumbnail);
        printableContentForPrint_.push_back(std::move(content));
        progressTotalBytesCurrentDownload_ += item.size;
        ++currentPrintDownloadIndex_;
    }
}

// One step of the run, called again by fileArrived. With A and C cached but not B, the first call
// takes A and requests B; when B has arrived, the second call takes C and finishes.
void BoxPluginViewController::downloadNextFile() {
    addToPrintCachedSelectedFiles();
    if (currentPrintDownloadIndex_ >= static_cast<std::int32_t>(selectedFiles_.size())) {
        finishPrintRun();
        return;
    }
    startFileDownload(selectedFiles_[static_cast<std::size_t>(currentPrintDownloadIndex_)].boxItem, false);
}

void BoxPluginViewController::finishPrintRun() {
    // A run served wholly from the cache reports no progress, so the bar is filled here.
    percentUpdate(1);
    closeLoadingBar();
    setOwnButtonsEnabled(true);
    auto items = std::move(printableContentForPrint_);
    // A moved-from vector has no guaranteed content, so it is cleared to leave the member empty
    // for the next run.
    printableContentForPrint_.clear();
    AppAdditions::printMultipleContentSource(*this, std::move(items), kContentSource);
}

// The preview.

void BoxPluginViewController::openPreviewAtRow(std::size_t row) {
    if (row >= itemsCollection_.size() || currentDownloadingFile_) return;
    const auto item = itemsCollection_[row];
    if (!item->isFile()) return;
    if (const auto cached = findDownloadedItemOnCache(item->id)) {
        showPreviewOfFile(*cached, item->name);
        return;
    }
    showLoadingBar("Downloading preview...");
    setOwnButtonsEnabled(false);
    progressTotalBytesDownload_ = item->size;
    startFileDownload(item, true);
}

// Cancel and leaving.

void BoxPluginViewController::onCancel() {
    iTunesSharedPluginViewController::onCancel();
    setOwnButtonsEnabled(true);
    // After this, late answers of the request no longer match the current handle, so they cannot
    // add to the contents cleared below.
    abandonFileDownload();
    printableContentForPrint_.clear();
}

// Below the root it stops the work under way and lists the folder above. At the root it leaves the
// screen, but asks first when files are chosen.
void BoxPluginViewController::back() {
    if (trail_.atRoot()) {
        if (!selectedFiles_.empty()) {
            InterfaceHelper::showHomeButtonAlertWithTag(weakSelf<platform::AlertViewDelegate>(),
                                                        kHomeAlertTag);
            return;
        }
        onCancel();
        AppAdditions::backForce(*this);
        return;
    }
    onCancel();
    popBoxFolder();
    cancelThumbnailOperations();
}

void BoxPluginViewController::alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) {
    // Only button 0 of the home alert leaves the screen; another answer changes nothing here, so
    // the chosen files remain.
    if (alert.tag() == kHomeAlertTag && buttonIndex == 0) {
        onCancel();
        AppAdditions::backForce(*this);
    }
}

}  // namespace lumora
