/*
 * Lists Dropbox folders, previews one file and downloads the chosen files one after another for
 * printing. Requests go to the session holder's client, and the answers come back to the
 * restClient methods while this screen is the holder's delegate. The folder stack says what is
 * listed, and listingPath_ which listing is still awaited. loadingPrint_ and loadingPreview_
 * decide what an arriving file is for, and neither kind of work starts while one of them is set.
 * Finished files and thumbnails go into the cache, which is asked before a new download starts.
 */
#include "Sources/CloudStorage/Dropbox/DropboxPluginViewController.h"

#include <algorithm>
#include <utility>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/DateHelper.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Screens/ShellServices.h"
#include "App/Kit/Widgets/FileCell.h"
#include "Platform/Foundation/AsciiText.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/SafeFileName.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ProgressView.h"
#include "Sources/CloudStorage/Common/CloudFolderPath.h"
#include "Sources/CloudStorage/Dropbox/DropboxAuthenticationView.h"
#include "Sources/Files/iTunesSharedPluginPreviewView.h"
#include "Sources/Model/LMFileManager.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {

namespace {

// Folds ASCII letters only: "/A.png" and "/a.png" are the same path, while names that differ in
// the case of an accented letter are not.
bool sameDropboxPath(const std::string& a, const std::string& b) {
    return platform::asciiLowercased(a) == platform::asciiLowercased(b);
}

}  // namespace

DropboxPluginViewController::DropboxPluginViewController() : DropboxPluginViewController(kInterfaceName) {}

DropboxPluginViewController::DropboxPluginViewController(std::string interfaceName)
    : iTunesSharedPluginViewController(std::move(interfaceName)) {}

// The call names this class outright because virtual dispatch in a destructor reaches no further
// derived override.
DropboxPluginViewController::~DropboxPluginViewController() {
    // Taken from under a job's details (home), the screen goes with its
    // download under way.
    DropboxPluginViewController::endWorkOfGoneScreen();
    // Another screen may have become the delegate since, so only this screen's own registration is
    // withdrawn. Left in place, it would point at a destroyed object.
    if (auto* holder = manager(); holder && holder->delegate() == this) holder->setDelegate(nullptr);
}

// Looked up on every call instead of being kept; without a shell there is no manager, which is why
// callers test the result.
DropboxManager* DropboxPluginViewController::manager() const {
    auto shell = shellServices();
    return shell ? shell->dropboxManager() : nullptr;
}

void DropboxPluginViewController::viewDidLoad() {
    foldersStack_.clear();
    printableContentForPrint_.clear();
    cache_.clear();
    iTunesSharedPluginViewController::viewDidLoad();
    setTitle(platform::localizedString("Dropbox"));
    noFilesLabel()->setText(platform::localizedString("No files"));
    addFilesLabel()->setText("");
    // applicationDidBecomeActive acts only during a sign-in, so other returns to the app leave the
    // open folder alone.
    becomeActiveObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::Application::didBecomeActiveNotification,
        [this, token = reports_.token()](const platform::Notification&) {
            token.post([this] { applicationDidBecomeActive(); });
        });
}

void DropboxPluginViewController::viewWillAppear(bool animated) {
    iTunesSharedPluginViewController::viewWillAppear(animated);
    // Taken at each appearance, because viewDidDisappear gives the role up when no download is
    // running.
    if (auto* holder = manager()) holder->setDelegate(this);
}

void DropboxPluginViewController::viewDidAppear(bool animated) {
    iTunesSharedPluginViewController::viewDidAppear(animated);
    // Covers a sign-in that ends with this screen coming back into view rather than with the app
    // becoming active.
    applicationDidBecomeActive();
}

void DropboxPluginViewController::viewDidDisappear(bool animated) {
    iTunesSharedPluginViewController::viewDidDisappear(animated);
    auto* holder = manager();
    if (!holder) return;
    // Done ahead of the early return below, so an unlinked session loses its client even while a
    // download flag is set.
    if (!holder->isLinked()) holder->setRestClient(nullptr);
    // A download under way (a job's details pushed over the screen) is
    // still heard to its end, so its progress never stays up for good.
    if (loadingPrint_ || loadingPreview_) return;
    if (holder->delegate() == this) holder->setDelegate(nullptr);
}

// Can be called more than once: the first call lowers both flags, so a later one, such as the
// destructor's, returns at once. Files already finished stay in the cache's list.
void DropboxPluginViewController::endWorkOfGoneScreen() {
    if (!loadingPrint_ && !loadingPreview_) return;
    platform::Log::info(platform::LogCategory::App,
                        "Dropbox: the screen has gone; its download is cancelled and its job folder removed");
    loadingPrint_ = false;
    loadingPreview_ = false;
    abandonFileLoad();
    printableContentForPrint_.clear();
}

// Folders.

void DropboxPluginViewController::pushDropboxFolder(const std::optional<std::string>& path) {
    // Hidden at once rather than faded: a listing that arrives before a fade
    // ends would otherwise find the table still shown, skip its own fade-in,
    // and the fade's end would then hide the new rows.
    iTunesSharedTableView()->setHidden(true);
    stopScroll();
    auto* holder = manager();
    if (!holder) return;
    // Thumbnails still awaited by the rows about to leave are cancelled and their job folders
    // removed. The entry has to go too: tableViewCellForRowAtIndexPath asks for nothing while a
    // path is listed as on its way, so a leftover would keep that row waiting on a later visit.
    for (const auto& file : filesArray_) {
        if (file.dropboxItem && file.dropboxItem->thumbnailExists) {
            const auto key = platform::asciiLowercased(file.dropboxItem->path);
            const auto waiting = thumbnailsOnTheWay_.find(key);
            if (waiting == thumbnailsOnTheWay_.end()) continue;
            holder->restClient().cancelThumbnailLoad(file.dropboxItem->path, kThumbnailSize);
            LMFileManager::discardDownloadFolder(waiting->second);
            thumbnailsOnTheWay_.erase(waiting);
        }
    }
    // Without a path the folder now on top of the stack is listed again, which is how
    // popDropboxFolder uses this. An empty stack falls back to the root.
    if (path) foldersStack_.push_back(*path);
    if (foldersStack_.empty()) foldersStack_.push_back("/");
    // Taps are refused until the listing arrives or fails; both of those answers switch the table
    // on again.
    iTunesSharedTableView()->setUserInteractionEnabled(false);
    loadingView()->startLoading(platform::localizedString("Loading your files..."));
    // Only the folder now on screen is listed: a listing still on its way
    // for a folder already left reports nothing.
    if (listingPath_) holder->restClient().cancelMetadataLoad(*listingPath_);
    listingPath_ = foldersStack_.back();
    holder->restClient().loadMetadata(*listingPath_);
}

// From "/", "/Photos", "/Photos/Trip" this drops the last entry and lists "/Photos". The push then
// adds nothing, so the stack stays one shorter.
void DropboxPluginViewController::popDropboxFolder() {
    if (!foldersStack_.empty()) foldersStack_.pop_back();
    pushDropboxFolder(std::nullopt);
}

void DropboxPluginViewController::restClientLoadedMetadata(platform::DropboxRestClient&,
                                                           const platform::DropboxMetadataPtr& folder) {
    // A listing of another folder than the one asked for last changes
    // nothing on screen.
    if (!folder || !listingPath_ || folder->path != *listingPath_) return;
    // From here a repeated answer, or a late failure, finds no awaited listing and is ignored.
    listingPath_.reset();
    // Only the rows are replaced; selectedFiles_ is left alone, so files chosen in other folders
    // stay chosen.
    filesArray_.clear();
    for (const auto& item : folder->contents) {
        FileSelectedForPrint row;
        row.fileName = item->filename;
        row.dropboxItem = item;
        filesArray_.push_back(std::move(row));
    }
    // A single entry is the root and carries the service's name. Deeper folders show their last
    // segment: in "/Photos/Trip" the last slash is at 7, so the title starts at 8 and reads
    // "Trip". A path without a slash would be shown whole, since npos + 1 is 0.
    if (foldersStack_.size() < 2) {
        setTitle(platform::localizedString("Dropbox"));
    } else {
        const auto& open = foldersStack_.back();
        setTitle(open.substr(open.find_last_of('/') + 1));
    }
    auto table = iTunesSharedTableView();
    table->reloadData();
    table->setUserInteractionEnabled(true);
    // One table serves every folder, so without this the new one would open at the scroll position
    // of the last.
    table->setContentOffset({0, 0}, false);
    if (!filesArray_.empty()) {
        emptyView()->setHidden(true);
        showTable();
    } else {
        emptyView()->setHidden(false);
        hideTable();
    }
    loadingView()->stop();
}

// Any failed listing leads to the Connect panel, with an extra notice when the device is offline.
// The account is not unlinked here, so if it is still linked, pressing Connect goes straight back
// to the root without another sign-in. A failure with no listing awaited is ignored.
void DropboxPluginViewController::restClientLoadMetadataFailedWithError(platform::DropboxRestClient&,
                                                                        const platform::Error&) {
    if (!listingPath_) return;
    listingPath_.reset();
    loadingView()->stop();
    iTunesSharedTableView()->setUserInteractionEnabled(true);
    showAuthenticationFailView();
    if (!isInternetReachable()) {
        NotificationView::showNotificationTypeWithTimerDelegateShowView(
            platform::localizedString("notification9"), NotificationViewType::Error, true, {}, view());
    }
}

// Counts choices at any depth below the folder. With "/Photos/a.png", "/Photos/Trip/b.pdf" and
// "/Photos Old/c.png" chosen, "/Photos" shows 2.
int DropboxPluginViewController::getSelectedCountForFolder(const platform::DropboxMetadata& folder) const {
    return static_cast<int>(
        std::count_if(selectedFiles_.begin(), selectedFiles_.end(), [&](const FileSelectedForPrint& f) {
            return f.dropboxItem && liesInFolder(f.dropboxItem->path, folder.path);
        }));
}

// Rows.

bool DropboxPluginViewController::isSelectedPath(const std::string& path) const {
    // Matched by path rather than by item pointer, since listing a folder again may bring other
    // objects for the same files.
    return std::any_of(selectedFiles_.begin(), selectedFiles_.end(), [&](const FileSelectedForPrint& f) {
        return f.dropboxItem && sameDropboxPath(f.dropboxItem->path, path);
    });
}

// Each call yields a new destination, so a caller has to keep the result: it is the only way to
// discard that job folder later.
std::string DropboxPluginViewController::jobFilePathFor(const platform::DropboxMetadata& item) const {
    // The service's name becomes one plain file name inside a fresh job
    // folder, whatever it holds.
    return (PrintableContent::getPathForJob() / platform::safeFileName(item.filename)).string();
}

std::shared_ptr<platform::TableViewCell> DropboxPluginViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<FileCell>(
        table.dequeueReusableCellWithIdentifier(FileCell::kReuseIdentifier));
    if (!cell) {
        cell = FileCell::cellFromNib();
        if (!cell) return std::make_shared<platform::TableViewCell>();
    }
    if (ip.row >= filesArray_.size() || !filesArray_[ip.row].dropboxItem) return cell;
    const auto item = filesArray_[ip.row].dropboxItem;
    // The cell may have served another row. Whatever that row could have left behind is set again
    // on both the folder and the file path below, even where the value is the usual one.
    cell->loadingIndicator()->stopAnimating();
    cell->thumbnail()->setContentMode(platform::ContentMode::Center);
    // Late thumbnail answers and markVisibleRows find the row by this path, not by its position.
    cell->setDropboxPath(item->path);
    cell->titleLabel()->setText(item->filename);
    if (item->isDirectory) {
        cell->setForDropboxDir();
        cell->selectRow(false);
        cell->thumbnail()->setImageNamed("files_ico_FOLDER_64_");
        cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
        cell->infoButton()->setHidden(true);
        cell->setInfoAction({});
        cell->setSelectedCounter(getSelectedCountForFolder(*item));
        return cell;
    }
    cell->thumbnail()->setImageNamed(fileTypeIconName(item->filename));
    const auto key = platform::asciiLowercased(item->path);
    // A path whose thumbnail failed before keeps its file type icon and is not requested again.
    if (item->thumbnailExists && !thumbnailsFailed_.count(key)) {
        std::shared_ptr<platform::Image> picture;
        if (const auto cached = findThumbnailItemOnCache(item->path)) {
            if (const auto bytes = LMFileManager::readDataFromSecureStorage(*cached)) {
                picture = platform::Image::imageWithData(*bytes);
            }
        }
        if (picture) {
            cell->thumbnail()->setImage(platform::ResizableImage::fromImage(picture));
            cell->thumbnail()->setContentMode(platform::ContentMode::ScaleAspectFill);
        } else {
            cell->thumbnail()->setImage({});
            cell->loadingIndicator()->startAnimating();
            auto* holder = manager();
            // A row that scrolls away and back while its thumbnail is on the way only shows the
            // spinner; the request already running will serve it.
            if (holder && !thumbnailsOnTheWay_.count(key)) {
                const auto destination = jobFilePathFor(*item);
                // Noted before the request is made, so the answer finds its entry, and a cancel or
                // failure knows which job folder to remove.
                thumbnailsOnTheWay_.emplace(key, destination);
                holder->restClient().loadThumbnail(item->path, kThumbnailSize, destination);
            }
        }
    }
    cell->setForDropboxItem();
    cell->selectRow(isSelectedPath(item->path));
    cell->setSelectedCounter(0);
    cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
    cell->infoButton()->setHidden(false);
    cell->infoButton()->setAccessibilityLabel("Preview " + item->filename);
    auto weak = weakSelf<DropboxPluginViewController>();
    // The action remembers the path, not the row number, because the listing may have changed by
    // the time it runs. The row is looked up afresh, and if the file is no longer listed nothing
    // opens. The weak pointer keeps the cell from holding the screen alive.
    cell->setInfoAction([weak, path = item->path] {
        auto self = weak.lock();
        if (!self) return;
        const auto& files = self->filesArray_;
        const auto found = std::find_if(files.begin(), files.end(), [&](const FileSelectedForPrint& f) {
            return f.dropboxItem && f.dropboxItem->path == path;
        });
        if (found != files.end()) self->openPreviewAtRow(static_cast<std::size_t>(found - files.begin()));
    });
    cell->detailsLabel()->setText(platform::formatString(
        "%@, %@", item->humanReadableSize, DateHelper::stringFromDateDateFormat(item->lastModifiedDate, 2)));
    return cell;
}

// Only rows on screen need touching; others get their mark from isSelectedPath when their cell is
// next prepared. Folder rows are passed over, as they show a count instead of a mark.
void DropboxPluginViewController::markVisibleRows() {
    for (const auto& visible : iTunesSharedTableView()->visibleCells()) {
        auto cell = std::dynamic_pointer_cast<FileCell>(visible);
        if (!cell || cell->isFolder()) continue;
        cell->selectRow(isSelectedPath(cell->dropboxPath()));
    }
}

void DropboxPluginViewController::tableViewDidSelectRowAtIndexPath(platform::TableView& table,
                                                                   const platform::IndexPath& ip) {
    if (ip.row >= filesArray_.size() || !filesArray_[ip.row].dropboxItem) return;
    // A pointer of its own keeps the item valid even if filesArray_ is replaced while the tap is
    // handled.
    const auto item = filesArray_[ip.row].dropboxItem;
    if (item->isDirectory) {
        pushDropboxFolder(item->path);
    } else {
        const auto found =
            std::find_if(selectedFiles_.begin(), selectedFiles_.end(), [&](const FileSelectedForPrint& f) {
                return f.dropboxItem && sameDropboxPath(f.dropboxItem->path, item->path);
            });
        // A second tap takes the file out again. The order of selectedFiles_ is the order of
        // printing, so a file removed and chosen anew moves to the end.
        if (found != selectedFiles_.end()) {
            selectedFiles_.erase(found);
        } else {
            FileSelectedForPrint chosen;
            chosen.fileName = item->filename;
            chosen.dropboxItem = item;
            selectedFiles_.push_back(std::move(chosen));
        }
        markVisibleRows();
        updateSelectedCount();
    }
    table.deselectRowAtIndexPath(ip, true);
    enableDetailNext();
}

void DropboxPluginViewController::restClientLoadedThumbnail(platform::DropboxRestClient&,
                                                            const std::string& destPath,
                                                            const platform::DropboxMetadataPtr& item) {
    // Kept even when its row has scrolled away, so the next cell made for the path finds the
    // picture without a request.
    cache_.keepThumbnail(destPath, item->path);
    thumbnailsOnTheWay_.erase(platform::asciiLowercased(item->path));
    for (const auto& visible : iTunesSharedTableView()->visibleCells()) {
        auto cell = std::dynamic_pointer_cast<FileCell>(visible);
        if (!cell || !sameDropboxPath(cell->dropboxPath(), item->path)) continue;
        if (const auto bytes = LMFileManager::readDataFromSecureStorage(destPath)) {
            if (auto picture = platform::Image::imageWithData(*bytes)) {
                cell->thumbnail()->setImage(platform::ResizableImage::fromImage(picture));
                cell->thumbnail()->setContentMode(platform::ContentMode::ScaleAspectFill);
            } else {
                // Bytes that do not decode as a picture give the general image icon, and the
                // spinner below stops in either case.
                cell->thumbnail()->setImageNamed("files_ico_image_64_");
            }
        }
        cell->loadingIndicator()->stopAnimating();
        break;
    }
}

void DropboxPluginViewController::restClientLoadThumbnailFailedWithError(platform::DropboxRestClient&,
                                                                         const platform::Error&,
                                                                         const std::string& path) {
    // The row stops waiting and shows the image icon; it asks no more.
    const auto key = platform::asciiLowercased(path);
    if (const auto waiting = thumbnailsOnTheWay_.find(key); waiting != thumbnailsOnTheWay_.end()) {
        // The job folder was made for this thumbnail alone, so nothing else loses a file with it.
        LMFileManager::discardDownloadFolder(waiting->second);
        thumbnailsOnTheWay_.erase(waiting);
    }
    thumbnailsFailed_.insert(key);
    for (const auto& visible : iTunesSharedTableView()->visibleCells()) {
        auto cell = std::dynamic_pointer_cast<FileCell>(visible);
        if (!cell || !sameDropboxPath(cell->dropboxPath(), path)) continue;
        cell->loadingIndicator()->stopAnimating();
        cell->thumbnail()->setContentMode(platform::ContentMode::Center);
        cell->thumbnail()->setImageNamed("files_ico_image_64_");
    }
}

// Caches.

std::optional<std::string> DropboxPluginViewController::findDownloadedItemOnCache(
    const std::string& dbPath) const {
    return cache_.file(dbPath);
}

std::optional<std::string> DropboxPluginViewController::findThumbnailItemOnCache(
    const std::string& dbPath) const {
    return cache_.thumbnail(dbPath);
}

// The preview.

void DropboxPluginViewController::openPreviewAtRow(std::size_t row) {
    // One load at a time: the current path and destination exist once, and a second load would
    // overwrite what is needed to cancel the first.
    if (row >= filesArray_.size() || !filesArray_[row].dropboxItem || loadingPrint_ || loadingPreview_)
        return;
    const auto item = filesArray_[row].dropboxItem;
    loadingPreview_ = true;
    showLoadingBar("Downloading preview...");
    const auto cached = findDownloadedItemOnCache(item->path);
    // A file from the cache is shown at once. showPreview lowers the flag and closes the bar, so
    // this path needs no ending of its own.
    if (cached && !cached->empty()) {
        showPreview(*cached, item->filename);
        return;
    }
    setOwnButtonsEnabled(false);
    // The total here is this one file's size; a print run sets the sum of all chosen files in the
    // same field.
    progressTotalBytesDownload_ = item->totalBytes;
    startFileLoad(*item);
}

// Path and destination are noted before the request, since abandonFileLoad needs the first to
// cancel and the second to remove the job folder.
void DropboxPluginViewController::startFileLoad(const platform::DropboxMetadata& item) {
    currentLoadingFilePath_ = item.path;
    currentLoadingDestination_ = jobFilePathFor(item);
    if (auto* holder = manager()) holder->restClient().loadFile(item.path, *currentLoadingDestination_);
}

// Does nothing when no load is noted, so every way of stopping can call it freely. A finished load
// has already cleared both fields in restClientLoadedFile, which is what keeps its cached file
// from being removed here.
void DropboxPluginViewController::abandonFileLoad() {
    if (auto* holder = manager(); holder && currentLoadingFilePath_) {
        holder->restClient().cancelFileLoad(*currentLoadingFilePath_);
    }
    if (currentLoadingDestination_) LMFileManager::discardDownloadFolder(*currentLoadingDestination_);
    currentLoadingFilePath_.reset();
    currentLoadingDestination_.reset();
}

// Common end of a preview, whether from the cache or just downloaded: the flag falls and the
// buttons return, so another preview or a print run can start.
void DropboxPluginViewController::showPreview(const std::string& localPath, const std::string& fileName) {
    showPreviewOfFile(localPath, fileName);
    loadingPreview_ = false;
    closeLoadingBar();
    setOwnButtonsEnabled(true);
}

// The print run.

void DropboxPluginViewController::appendPrintable(const platform::DropboxMetadata& item,
                                                  const std::string& localPath) {
    auto content = PrintableContent::contentWithDataFileNameUrlShouldRender(
        std::nullopt, item.filename, std::filesystem::path(localPath), false);
    // The thumbnail is optional: one is attached only if the browser has already fetched it for
    // its row, and none is requested here.
    if (const auto thumbnail = findThumbnailItemOnCache(item.path); thumbnail && !thumbnail->empty()) {
        content->setThumbnailPath(*thumbnail);
    }
    printableContentForPrint_.push_back(std::move(content));
}

void DropboxPluginViewController::printerButton() {
    if (selectedFiles_.empty() || loadingPrint_ || loadingPreview_) return;
    setOwnButtonsEnabled(false);
    printableContentForPrint_.clear();
    loadingPrint_ = true;
    currentPrintDownloadIndex_ = 0;
    // Counts the files whose sizes are already part of progressTotalBytesCurrentDownload_, so both
    // start at zero together.
    progressLastDownloadIndex_ = 0;
    showLoadingBar("Downloading files...");
    progressTotalBytesDownload_ = 0;
    // Cached files count towards the total as well. The item can be used unchecked because only
    // rows that have one are ever added to the selection.
    for (const auto& file : selectedFiles_) progressTotalBytesDownload_ += file.dropboxItem->totalBytes;
    progressTotalBytesCurrentDownload_ = 0;
    continuePrintRun();
}

// Stops at the first file that must be downloaded instead of skipping it, which keeps the
// printables in the order of choosing. With A, B and C chosen and A and C cached, it adds A and
// stops at index 1; once B has arrived, the next call adds C.
void DropboxPluginViewController::addToPrintCachedSelectedFiles() {
    while (currentPrintDownloadIndex_ < static_cast<std::int32_t>(selectedFiles_.size())) {
        const auto& item = *selectedFiles_[static_cast<std::size_t>(currentPrintDownloadIndex_)].dropboxItem;
        const auto cached = findDownloadedItemOnCache(item.path);
        if (!cached || cached->empty()) break;
        appendPrintable(item, *cached);
        ++currentPrintDownloadIndex_;
    }
}

// One step of the run, taken at its start and again after each finished download. It either starts
// exactly one load or, with the index past the last file, ends the run.
void DropboxPluginViewController::continuePrintRun() {
    addToPrintCachedSelectedFiles();
    if (currentPrintDownloadIndex_ >= static_cast<std::int32_t>(selectedFiles_.size())) {
        // The flag falls before the items are handed on. If another screen then covers this one,
        // viewDidDisappear sees no download and gives up the delegate role.
        loadingPrint_ = false;
        percentUpdate(1);
        closeLoadingBar();
        setOwnButtonsEnabled(true);
        if (!printableContentForPrint_.empty()) {
            // The list is moved out and cleared first, so this screen holds no printables of the
            // finished run while the next step works with them.
            auto items = std::move(printableContentForPrint_);
            printableContentForPrint_.clear();
            AppAdditions::printMultipleContentSource(*this, std::move(items), kContentSource);
        }
        return;
    }
    startFileLoad(*selectedFiles_[static_cast<std::size_t>(currentPrintDownloadIndex_)].dropboxItem);
}

void DropboxPluginViewController::restClientLoadedFile(platform::DropboxRestClient&,
                                                       const std::string& destPath, const std::string&,
                                                       const platform::DropboxMetadataPtr& item) {
    // Kept whatever the flags say: a file that arrives after both have fallen is cached and has no
    // other effect.
    cache_.keepFile(destPath, item->path);
    // Cleared before the run goes on, because continuePrintRun may note the next load in the same
    // fields, and a later cancel must not remove this finished file.
    currentLoadingFilePath_.reset();
    currentLoadingDestination_.reset();
    if (loadingPreview_) {
        // The second action removes the job folder that the cache entry above points into. The
        // cache checks that the file still exists, so a later request for it then downloads it
        // again.
        whenShown([this, destPath, name = item->filename] { showPreview(destPath, name); },
                  [destPath] { LMFileManager::discardDownloadFolder(destPath); });
    } else if (loadingPrint_) {
        appendPrintable(*item, destPath);
        ++currentPrintDownloadIndex_;
        continuePrintRun();
    }
}

void DropboxPluginViewController::restClientLoadProgress(platform::DropboxRestClient&, double fraction,
                                                         const std::string&) {
    double loaded = 0;
    if (loadingPreview_) {
        // The fraction covers the single previewed file and can go to the bar as it is; its size
        // is looked up among the rows for the byte count.
        percentUpdate(fraction);
        for (const auto& file : filesArray_) {
            if (file.dropboxItem && currentLoadingFilePath_ &&
                file.dropboxItem->path == *currentLoadingFilePath_) {
                loaded = fraction * static_cast<double>(file.dropboxItem->totalBytes);
                break;
            }
        }
    } else if (loadingPrint_) {
        // Adds the sizes of files completed since the last report, which may be several when
        // cached ones were taken in between. For sizes 100, 200 and 300 with the first cached, the
        // first report finds index 1 against 0, adds 100 and moves the mark to 1, so nothing is
        // added twice.
        if (currentPrintDownloadIndex_ >= 1 && currentPrintDownloadIndex_ > progressLastDownloadIndex_) {
            for (auto i = progressLastDownloadIndex_; i < currentPrintDownloadIndex_; ++i) {
                progressTotalBytesCurrentDownload_ +=
                    selectedFiles_[static_cast<std::size_t>(i)].dropboxItem->totalBytes;
            }
            progressLastDownloadIndex_ = currentPrintDownloadIndex_;
        }
        const auto index = static_cast<std::size_t>(progressLastDownloadIndex_);
        const double current = index < selectedFiles_.size()
                                   ? static_cast<double>(selectedFiles_[index].dropboxItem->totalBytes)
                                   : 0;
        // Continuing that example, half of the second file gives 0.5 * 200 + 100 = 200 of 600
        // bytes, a third of the bar.
        loaded = fraction * current + static_cast<double>(progressTotalBytesCurrentDownload_);
        // Files of no bytes at all give a full bar, not a division by zero.
        percentUpdate(
            progressTotalBytesDownload_ > 0 ? loaded / static_cast<double>(progressTotalBytesDownload_) : 1);
    }
    showBytesProgress(loaded, static_cast<double>(progressTotalBytesDownload_));
}

// One failed file ends the whole run, and the printables gathered so far are dropped. Their files
// remain in the cache, so pressing Next again resumes in effect at the file that failed, as long
// as the copies still exist.
void DropboxPluginViewController::restClientLoadFileFailedWithError(platform::DropboxRestClient&,
                                                                    const platform::Error&) {
    loadingPrint_ = false;
    loadingPreview_ = false;
    closeLoadingBar();
    setOwnButtonsEnabled(true);
    abandonFileLoad();
    printableContentForPrint_.clear();
    whenShown([this] {
        NotificationView::showNotificationTypeWithTimerDelegateShowView(
            platform::localizedString("notification14"), NotificationViewType::Error, true, {}, view());
    });
}

// Cancel and leaving.

void DropboxPluginViewController::onCancel() {
    iTunesSharedPluginViewController::onCancel();
    setOwnButtonsEnabled(true);
    loadingPrint_ = false;
    loadingPreview_ = false;
    // Removes only the file still being loaded; those finished earlier in the run are no longer
    // noted here and stay available from the cache.
    abandonFileLoad();
    printableContentForPrint_.clear();
}

// Inside a folder this goes up one level, cancelling any download first. At the root it leaves the
// screen, but asks beforehand if files are chosen, since leaving would lose the selection.
void DropboxPluginViewController::back() {
    if (foldersStack_.size() >= 2) {
        onCancel();
        popDropboxFolder();
        return;
    }
    if (!selectedFiles_.empty()) {
        InterfaceHelper::showHomeButtonAlertWithTag(weakSelf<platform::AlertViewDelegate>(), kHomeAlertTag);
        return;
    }
    onCancel();
    AppAdditions::backForce(*this);
}

void DropboxPluginViewController::alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) {
    // Only button 0 of the home alert leaves. Any other button changes nothing here, so the
    // selection stays.
    if (alert.tag() == kHomeAlertTag && buttonIndex == 0) {
        onCancel();
        AppAdditions::backForce(*this);
    }
}

}  // namespace lumora
