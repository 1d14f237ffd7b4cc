/*
 * Lists the printable files of the Documents folder in a table and sends the chosen ones to
 * printing as copies. Listing fills filesArray_; a tap on a row adds the file to selectedFiles_ or
 * takes it out, and that choice drives the check marks, the count badge and the Next buttons.
 * Files are matched by source path, not by row number, since a new listing can move the rows.
 * Preview and print both copy the file through LMFileManager first and work on the copy. The
 * outlets must be bound before viewDidLoad runs, because it uses most of them without a null test.
 */
#include "Sources/Files/iTunesSharedPluginViewController.h"

#include <algorithm>
#include <system_error>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Widgets/FileCell.h"
#include "Platform/Foundation/AsciiText.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ProgressView.h"
#include "Sources/Files/iTunesSharedPluginPreviewView.h"
#include "Sources/Model/LMFileManager.h"
#include "Sources/Model/PrintableContent.h"
#include "Sources/Photos/PhotoSourceScreen.h"

namespace lumora {

using platform::Rect;

namespace {

// A name is listed when it holds one of these...
constexpr const char* kListedTexts[] = {".htm", ".doc", ".dotm", ".dotx", ".ppt", ".pps", ".pot",
                                        ".xls", ".xlt", ".pdf",  ".txt",  ".rtf", ".mht", ".png",
                                        ".jpg", ".jpe", ".bmp",  ".gif",  ".tif", ".csv"};
// ...and none of these, which the print service does not take.
constexpr const char* kRefusedTexts[] = {".ppsx", ".xlsb", ".xltm"};

constexpr const char* kBadgeImage = "image_selected_BKG_";
constexpr const char* kCopyFailedKey = "notification_file_copy_failed";

}  // namespace

// Searches the whole lowercased name, so one short text covers a family: "Budget.XLSX" becomes
// "budget.xlsx", holds ".xls" and is listed. "book.xlsb" holds ".xls" too, which is why the
// refused texts are tested as well and win over a match. A text in the middle counts just the
// same: "report.pdf.zip" is listed for its ".pdf".
bool isListedSharedFileName(std::string_view name) {
    const auto lower = platform::asciiLowercased(std::string(name));
    const auto holds = [&](const char* text) { return lower.find(text) != std::string::npos; };
    return std::any_of(std::begin(kListedTexts), std::end(kListedTexts), holds) &&
           std::none_of(std::begin(kRefusedTexts), std::end(kRefusedTexts), holds);
}

std::vector<FileSelectedForPrint> listSharedFiles(const std::filesystem::path& folder) {
    std::vector<FileSelectedForPrint> files;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    // An unreadable folder lists nothing.
    if (error) return files;
    // The error_code form of increment keeps a failing folder read from throwing. On such a
    // failure the walk ends, and the files found up to then are still returned.
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) break;
        const auto name = it->path().filename().string();
        if (!isListedSharedFileName(name)) continue;
        // A link is never followed: one in Documents could lead into the
        // application's private Library.
        std::error_code statusError;
        // symlink_status describes the entry itself, where status would describe what a link
        // points to. An entry whose type can't be read is skipped and the walk goes on;
        // statusError is separate from the walk's own error for that reason.
        if (it->symlink_status(statusError).type() != std::filesystem::file_type::regular || statusError)
            continue;
        files.push_back({folder.string() + "/" + name, name, nullptr, nullptr});
    }
    return files;
}

// The interface name is a parameter so that a derived screen can load its own layout while it
// keeps this class's behaviour.
iTunesSharedPluginViewController::iTunesSharedPluginViewController(std::string interfaceName)
    : PluginViewController(std::move(interfaceName)) {}

// The strings must match the outlet names in the interface file. A derived screen's file needs the
// same names for the shared code to find its views; loadingView_ is the one whose absence
// closeLoadingBar allows for.
void iTunesSharedPluginViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("emptyView", &emptyView_);
    bindings.bindOutlet("addFilesLabel", &addFilesLabel_);
    bindings.bindOutlet("noFilesLabel", &noFilesLabel_);
    bindings.bindOutlet("iTunesSharedTableView", &iTunesSharedTableView_);
    bindings.bindOutlet("loadingView", &loadingView_);
}

void iTunesSharedPluginViewController::viewDidLoad() {
    PluginViewController::viewDidLoad();
    navigationItem().hidesBackButton = true;
    // The actions below hold the screen weakly. The Next item hangs on this screen's own
    // navigationItem, so a strong pointer in its action would make a circle that keeps the screen
    // alive for good.
    auto weak = weakSelf<iTunesSharedPluginViewController>();
    AppAdditions::setBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->back();
    });
    setTitle(platform::localizedString("iTunes Shared"));
    addFilesLabel_->setText(platform::localizedString("hint45"));
    noFilesLabel_->setText(platform::localizedString("No files yet"));
    iTunesSharedTableView_->setBackgroundColor(std::nullopt);
    filesArray_.clear();
    // A tap on the status bar scrolls the file list, and nothing else.
    disableScrollsToTopPropertyOnAllSubviewsOf(*view());
    // Has to follow the sweep above, which reaches the table too and would switch it off again.
    iTunesSharedTableView_->setScrollsToTop(true);
    selectedFiles_.clear();
    iTunesSharedTableView_->setDataSource(selfAs<platform::TableViewDataSource>());
    iTunesSharedTableView_->setDelegate(selfAs<platform::TableViewDelegate>());
    // A virtual call, so a derived screen runs its own listing here. It comes after the arrays are
    // emptied and the data source is set, because loadData ends by asking the table to reload.
    loadData();
    if (AppAdditions::isTablet()) {
        // The detail pane's Next prints this list's choice.
        if (auto preview = detailPreview()) {
            preview->setNextTargetAndSelector([weak] {
                if (auto self = weak.lock()) self->printerButton();
            });
        }
        // A tablet gets no Next on this screen's own bar. Later code therefore tests
        // rightBarButtonItem for null before it uses it.
        return;
    }
    auto next = InterfaceHelper::barButtonBlueWithTextAndActionForTarget(platform::localizedString("Next"),
                                                                         [weak](platform::BarButtonItem&) {
                                                                             if (auto self = weak.lock())
                                                                                 self->printerButton();
                                                                         });
    // Nothing is chosen yet. updateSelectedCount switches the button on with the first chosen
    // file.
    next->setEnabled(false);
    navigationItem().rightBarButtonItem = next;
}

void iTunesSharedPluginViewController::viewDidAppear(bool animated) {
    PluginViewController::viewDidAppear(animated);
    // Opens the rows for previews again once the screen is back; openPreviewAtRow refuses while
    // the flag is set.
    didSelectRow_ = false;
}

void iTunesSharedPluginViewController::viewWillLayoutSubviews() {
    PluginViewController::viewWillLayoutSubviews();
    // A layout pass may come before the interface is bound, and applyBadgePlace goes on to use the
    // table without a test. The badge and table frames are computed by hand, so each layout pass
    // has to set them again from badgeShown_.
    if (!iTunesSharedTableView_) return;
    applyBadgePlace(badgeShown_);
}

void iTunesSharedPluginViewController::didRotateFromInterfaceOrientation(
    platform::InterfaceOrientation from) {
    PluginViewController::didRotateFromInterfaceOrientation(from);
    if (iTunesSharedTableView_) applyBadgePlace(badgeShown_);
}

// Walks the view tree depth first. The view passed in is not changed itself, only what lies below
// it, and the walk goes on inside scroll views because they can hold further ones.
void iTunesSharedPluginViewController::disableScrollsToTopPropertyOnAllSubviewsOf(platform::View& view) {
    for (const auto& sub : view.subviews()) {
        if (auto* scroll = dynamic_cast<platform::ScrollView*>(sub.get())) scroll->setScrollsToTop(false);
        disableScrollsToTopPropertyOnAllSubviewsOf(*sub);
    }
}

std::shared_ptr<platform::ViewController> iTunesSharedPluginViewController::detailTopScreen() const {
    // The split view this list stands in, else the one on top of the
    // application's stack.
    std::shared_ptr<platform::SplitViewController> split;
    if (auto nav = navigationController())
        split = std::dynamic_pointer_cast<platform::SplitViewController>(nav->parentViewController());
    if (!split) split = AppAdditions::getActiveSplitView();
    if (!split) return nullptr;
    auto detail = split->detailViewController();
    if (auto nav = std::dynamic_pointer_cast<platform::NavigationController>(detail))
        return nav->topViewController();
    return detail;
}

// Null when there is no split view, when the detail is empty, and when another kind of screen is
// on top, so callers have to test the result.
std::shared_ptr<iTunesSharedPluginPreviewView> iTunesSharedPluginViewController::detailPreview() const {
    return std::dynamic_pointer_cast<iTunesSharedPluginPreviewView>(detailTopScreen());
}

// The listing.

void iTunesSharedPluginViewController::loadData() {
    // Replaces the whole list, so row numbers taken before this call no longer hold.
    // selectedFiles_ is left alone: a file that is listed again shows its check mark again,
    // because isChosen compares paths.
    filesArray_ = listSharedFiles(platform::FileManagerPaths::documentsDirectory());
    // The empty view and the table are shown in turn, never both: with no files the hints appear,
    // with one or more the table does.
    emptyView_->setHidden(!filesArray_.empty());
    iTunesSharedTableView_->setHidden(filesArray_.empty());
    iTunesSharedTableView_->reloadData();
}

// Compares the source path, since filesArray_ and selectedFiles_ hold separate copies of each
// entry and a file name alone need not be unique.
bool iTunesSharedPluginViewController::isChosen(const FileSelectedForPrint& file) const {
    return std::any_of(selectedFiles_.begin(), selectedFiles_.end(), [&](const FileSelectedForPrint& chosen) {
        return chosen.sourceUrl == file.sourceUrl;
    });
}

std::size_t iTunesSharedPluginViewController::tableViewNumberOfRowsInSection(platform::TableView&,
                                                                             std::size_t) {
    return filesArray_.size();
}

std::optional<double> iTunesSharedPluginViewController::tableViewHeightForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath&) {
    return FileCell::kRowHeight;
}

std::shared_ptr<platform::TableViewCell> iTunesSharedPluginViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    // A cell from the queue still carries the state of the row it served before. The check mark,
    // icon, title, label and info action are therefore all set again below for each listed row.
    auto cell = std::dynamic_pointer_cast<FileCell>(
        table.dequeueReusableCellWithIdentifier(FileCell::kReuseIdentifier));
    if (!cell) {
        cell = FileCell::cellFromNib();
        // The row's interface file did not load: a plain row keeps the list
        // usable.
        if (!cell) return std::make_shared<platform::TableViewCell>();
    }
    cell->thumbnail()->setContentMode(platform::ContentMode::Center);
    // Guards against a row number that is older than the present list; the cell goes back without
    // file data instead of reading past the end.
    if (ip.row >= filesArray_.size()) return cell;
    const auto& file = filesArray_[ip.row];
    cell->selectRow(isChosen(file));
    cell->thumbnail()->setImageNamed(fileTypeIconName(file.fileName));
    cell->titleLabel()->setText(file.fileName);
    cell->infoButton()->setAccessibilityLabel("Preview " + file.fileName);
    auto weak = weakSelf<iTunesSharedPluginViewController>();
    // Keeps the path and not the row, because the list may be loaded again while the cell is on
    // screen. The tap looks up where the file stands now, and a file that is gone from the list
    // opens nothing.
    cell->setInfoAction([weak, url = file.sourceUrl] {
        auto self = weak.lock();
        if (!self) return;
        const auto& files = self->filesArray_;
        const auto found = std::find_if(files.begin(), files.end(),
                                        [&](const FileSelectedForPrint& f) { return f.sourceUrl == url; });
        if (found != files.end()) self->openPreviewAtRow(static_cast<std::size_t>(found - files.begin()));
    });
    return cell;
}

// Choosing.

void iTunesSharedPluginViewController::tableViewDidSelectRowAtIndexPath(platform::TableView& table,
                                                                        const platform::IndexPath& ip) {
    // Each tap toggles: a first tap on a file adds it at the end of selectedFiles_, a second takes
    // it out. The order of taps is thus the order in which printerButton copies and hands on the
    // files.
    if (ip.row >= filesArray_.size()) return;
    const auto file = filesArray_[ip.row];
    const auto found =
        std::find_if(selectedFiles_.begin(), selectedFiles_.end(),
                     [&](const FileSelectedForPrint& chosen) { return chosen.sourceUrl == file.sourceUrl; });
    if (found != selectedFiles_.end()) {
        selectedFiles_.erase(found);
    } else {
        selectedFiles_.push_back(file);
    }
    // Reloads before the flash, so that the cells drawn for it already show the new check mark.
    table.reloadData();
    // The check mark shows the choice; the table's own selection only
    // flashes.
    table.selectRowAtIndexPath(ip, false);
    table.deselectRowAtIndexPath(ip, true);
    updateSelectedCount();
    enableDetailNext();
}

// Acts on whatever screen is on top in the detail pane, not only on a preview, and does nothing
// when that screen has no right button.
void iTunesSharedPluginViewController::enableDetailNext() {
    if (!AppAdditions::isTablet()) return;
    if (auto top = detailTopScreen()) {
        if (auto& next = top->navigationItem().rightBarButtonItem) next->setEnabled(!selectedFiles_.empty());
    }
}

// Takes a reference to the stored button pointer, which is null on tablets for Next. Turning the
// buttons on does not override the empty choice: with no file chosen, Next stays off even for
// true.
void iTunesSharedPluginViewController::setOwnButtonsEnabled(bool on) {
    if (auto& left = navigationItem().leftBarButtonItem) left->setEnabled(on);
    if (auto& right = navigationItem().rightBarButtonItem) right->setEnabled(on && !selectedFiles_.empty());
}

// The preview.

void iTunesSharedPluginViewController::openPreviewAtRow(std::size_t row) {
    // The flag stops a second tap from opening another preview while the first is on its way.
    // viewDidAppear clears it.
    if (didSelectRow_ || row >= filesArray_.size()) return;
    const auto file = filesArray_[row];
    // Every preview shows a copy of its own, made now.
    const auto copy =
        LMFileManager::copyRegularFileToSecureStorageWithFileName(file.sourceUrl, file.fileName);
    if (!copy) {
        showCopyFailed();
        return;
    }
    // Set only after the copy has succeeded. Set earlier, a failed copy would leave the flag on
    // with no preview opened, and the rows would stay dead until the screen appeared again.
    didSelectRow_ = true;
    showPreviewOfFile(*copy, file.fileName);
}

void iTunesSharedPluginViewController::showPreviewOfFile(const std::string& localPath,
                                                         const std::string& fileName) {
    auto preview = std::make_shared<iTunesSharedPluginPreviewView>();
    preview->setDelegate(delegate());
    // The content is handed over before the screen is shown. localPath is the stored copy, while
    // fileName is the name from the list.
    preview->loadContentFileName(localPath, fileName);
    if (AppAdditions::isTablet()) {
        auto weak = weakSelf<iTunesSharedPluginViewController>();
        preview->setNextTargetAndSelector([weak] {
            if (auto self = weak.lock()) self->printerButton();
        });
        // A new preview brings a new button, so its state is taken from the present choice;
        // enableDetailNext keeps it up to date from then on.
        if (auto& next = preview->navigationItem().rightBarButtonItem)
            next->setEnabled(!selectedFiles_.empty());
    }
    // Gets the address of didSelectRow_, the same flag openPreviewAtRow tests, so the helper can
    // change it while it shows the preview.
    AppAdditions::pushControllerOrSetDetailsDidSelectRow(*this, preview, &didSelectRow_);
}

// Printing.

void iTunesSharedPluginViewController::printerButton() {
    // Collects all items before anything is handed on. With three files chosen and the third copy
    // failing, the first two copies are discarded, the error banner shows and no print run starts.
    // The choice itself stays, so the user can press Next again.
    std::vector<std::shared_ptr<PrintableContent>> items;
    for (const auto& file : selectedFiles_) {
        const auto copy =
            LMFileManager::copyRegularFileToSecureStorageWithFileName(file.sourceUrl, file.fileName);
        if (!copy) {
            // Nothing goes on half copied: the run's copies go too.
            for (const auto& item : items) LMFileManager::discardStoredFile(item->url());
            showCopyFailed();
            return;
        }
        // No data is passed in memory; the item points at the stored copy by its path. That path
        // is also what the clean-up above uses to find the copy's job folder.
        items.push_back(PrintableContent::contentWithDataFileNameUrlShouldRender(std::nullopt, file.fileName,
                                                                                 *copy, false));
    }
    // Next may be pressed from the detail pane as well, so an empty choice is caught here and does
    // nothing.
    if (items.empty()) return;
    AppAdditions::printMultipleContentSource(*this, std::move(items), kContentSource);
}

void iTunesSharedPluginViewController::showCopyFailed() {
    NotificationView::showNotificationTypeWithTimerDelegateShowView(
        platform::localizedString(kCopyFailedKey), NotificationViewType::Error, true, {}, view());
}

// The count badge.

void iTunesSharedPluginViewController::applyBadgePlace(bool shown) {
    // The badge sits on the bottom edge when shown and one point below it when not. In a view 480
    // high with a badge 44 high, y is 436 when shown and 481 when hidden. The width is set again
    // each time to follow a rotation.
    auto root = view();
    const double height = root->bounds().height();
    if (totalSelectedView_) {
        auto frame = totalSelectedView_->frame();
        frame.origin = {0, shown ? height - frame.height() : height + 1};
        frame.size.width = root->bounds().width();
        totalSelectedView_->setFrame(frame);
    }
    // layoutTable reads badgeShown_ and not the argument, so badgeShown_ must already hold the
    // same value when this method is called. Before the first badge exists, only the table is
    // placed.
    layoutTable();
}

void iTunesSharedPluginViewController::layoutTable() {
    auto root = view();
    const double height = root->bounds().height();
    double bottom = height;
    if (badgeShown_ && totalSelectedView_) bottom -= totalSelectedView_->frame().height();
    // The screen layer lays the view under the bars: the list starts below
    // them.
    const double top = topLayoutGuideLength();
    // With a height of 480, a top of 64 and a shown badge of 44, the table starts at 64 and is 480
    // - 44 - 64 = 372 high. The max keeps the height from going negative when the bars and badge
    // leave no room.
    iTunesSharedTableView_->setFrame(Rect::make(0, top, root->bounds().width(), std::max(0.0, bottom - top)));
}

void iTunesSharedPluginViewController::updateSelectedCount(bool animated) {
    auto root = view();
    // The badge is built on the first call and then reused. It joins the root view before the
    // label is set up on it, and a derived screen gets the same badge by calling this method.
    if (!totalSelectedView_) {
        totalSelectedView_ = std::make_shared<platform::ImageView>();
        totalSelectedView_->setImageNamed(kBadgeImage);
        totalSelectedView_->sizeToFit();
        totalSelectedView_->setTag(kCountBannerTag);
        totalSelectedView_->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
        scoreLabel_ = std::make_shared<platform::Label>();
        root->addSubview(totalSelectedView_);
        PhotoSourceScreen::createSelectedPicturesCountViewOnElementScoreLabelIsPhotoPlugin(
            *root, *totalSelectedView_, *scoreLabel_, false);
    }
    const bool chosen = !selectedFiles_.empty();
    if (auto& next = navigationItem().rightBarButtonItem) next->setEnabled(chosen);
    // With the last file taken out, the label keeps its old number, so the badge does not slide
    // away showing a 0.
    if (chosen) scoreLabel_->setText(std::to_string(selectedFiles_.size()));
    // Comes before the move below, because layoutTable decides by this flag how much room the
    // badge takes from the table.
    badgeShown_ = chosen;
    if (animated) {
        platform::AnimationOptions options;
        options.name = "scoreLabel";
        options.duration = kFadeSeconds;
        // Badge and table are moved in the same animation, so the list's lower edge travels along
        // with the badge.
        platform::View::animate(options, [this, chosen] { applyBadgePlace(chosen); });
    } else {
        applyBadgePlace(chosen);
    }
    // Views added later, such as the dimming view of showLoadingBar, would otherwise lie over the
    // badge.
    root->bringSubviewToFront(totalSelectedView_.get());
}

// Moves only the badge and switches Next off. The chosen files are not cleared, and the table's
// frame is not computed again here.
void iTunesSharedPluginViewController::hideSelectedCount() {
    if (auto& next = navigationItem().rightBarButtonItem) next->setEnabled(false);
    if (!totalSelectedView_) return;
    platform::AnimationOptions options;
    options.name = "scoreLabel";
    options.duration = kFadeSeconds;
    platform::View::animate(options, [this] {
        auto frame = totalSelectedView_->frame();
        frame.origin.y = view()->bounds().height() + 1;
        totalSelectedView_->setFrame(frame);
    });
}

// The progress banner.

void iTunesSharedPluginViewController::showLoadingBar(const std::string& key) {
    // Makes new views on each call and stores them over the old pointers. Pair it with
    // closeLoadingBar before the next call, or the earlier dimming view stays in the root with no
    // member left to remove it by.
    auto root = view();
    notificationView_ = std::make_shared<NotificationView>(NotificationView::kProgressInterface);
    notificationView_->setDelegate(weakSelf<NotificationViewDelegate>());
    // Takes the table's frame as it is now, so the dimming covers the list and leaves the bars and
    // a shown badge free. The spinner is centred on this view and added after it, which puts it on
    // top.
    backgroundView_ = std::make_shared<platform::View>(iTunesSharedTableView_->frame());
    backgroundView_->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth |
                                         platform::ViewAutoresizingFlexibleHeight);
    backgroundView_->setBackgroundColor(platform::Color::fromRgb(0, 0, 0));
    backgroundView_->setAlpha(0.5);
    root->addSubview(backgroundView_);
    backgroundActivityIndicatorView_ =
        std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::WhiteLarge);
    backgroundActivityIndicatorView_->sizeToFit();
    backgroundActivityIndicatorView_->setCenter(backgroundView_->center());
    backgroundActivityIndicatorView_->setAutoresizingMask(platform::ViewAutoresizingFlexibleTopMargin |
                                                          platform::ViewAutoresizingFlexibleBottomMargin);
    root->addSubview(backgroundActivityIndicatorView_);
    backgroundActivityIndicatorView_->startAnimating();
    notificationView_->showTypeWithTimerDelegateShowView(platform::localizedString(key),
                                                         NotificationViewType::Progress, false,
                                                         weakSelf<NotificationViewDelegate>(), root);
    // Starts the byte count empty; showBytesProgress fills it once numbers are known.
    if (auto label = notificationView_->progressLabel()) label->setText("");
}

void iTunesSharedPluginViewController::closeLoadingBar() {
    // Each part is tested for null, so this may also run when no banner was ever shown. The
    // pointers are kept after the views are taken down.
    if (auto& left = navigationItem().leftBarButtonItem) left->setEnabled(true);
    if (notificationView_) {
        if (auto bar = notificationView_->progressView()) bar->setProgress(1);
        notificationView_->close();
    }
    if (backgroundActivityIndicatorView_) {
        backgroundActivityIndicatorView_->stopAnimating();
        backgroundActivityIndicatorView_->removeFromSuperview();
    }
    if (backgroundView_) backgroundView_->removeFromSuperview();
    if (loadingView_) loadingView_->stop();
    // Brings Next back in line with the choice, whatever state it was given during the loading.
    updateSelectedCount(true);
}

// Only takes the banner down, as this class has no transfer of its own to stop.
void iTunesSharedPluginViewController::onCancel() {
    closeLoadingBar();
}

void iTunesSharedPluginViewController::percentUpdate(double fraction) {
    // Stored even when there is no banner, so shownProgress() gives the last fraction reported in
    // either case.
    shownProgress_ = fraction;
    if (notificationView_) {
        if (auto bar = notificationView_->progressView()) bar->setProgress(static_cast<float>(fraction));
    }
}

void iTunesSharedPluginViewController::showBytesProgress(double doneBytes, double totalBytes) {
    if (!notificationView_) return;
    if (auto label = notificationView_->progressLabel()) {
        // Both values are passed as doubles in units of 1024 bytes, so every translation of "kb of
        // kb" needs two floating-point places in this order. 2048 of 10240 bytes arrive as 2.0 and
        // 10.0.
        label->setText(platform::formatString(platform::localizedString("kb of kb"), doneBytes / 1024.0,
                                              totalBytes / 1024.0));
    }
}

// The table's fades.

void iTunesSharedPluginViewController::stopScroll() {
    // Setting the offset the list already has, without animation, holds it at the rows it has
    // reached.
    iTunesSharedTableView_->setContentOffset(iTunesSharedTableView_->contentOffset(), false);
}

void iTunesSharedPluginViewController::showTable() {
    if (!iTunesSharedTableView_->isHidden()) return;
    // Made transparent before it is unhidden; the other way round the table could show at full
    // strength before the fade begins.
    iTunesSharedTableView_->setAlpha(0);
    iTunesSharedTableView_->setHidden(false);
    platform::AnimationOptions options;
    options.name = "showTable";
    options.duration = kFadeSeconds;
    auto table = iTunesSharedTableView_;
    platform::View::animate(options, [table] { table->setAlpha(1); });
}

void iTunesSharedPluginViewController::hideTable() {
    if (iTunesSharedTableView_->isHidden()) return;
    iTunesSharedTableView_->setAlpha(1);
    platform::AnimationOptions options;
    options.name = "hideTable";
    options.duration = kFadeSeconds;
    std::weak_ptr<platform::TableView> weakTable = iTunesSharedTableView_;
    platform::View::animate(
        options, [table = iTunesSharedTableView_] { table->setAlpha(0); },
        [weakTable](bool) {
            // Hidden only when the fade has ended, since hiding at once would cut the fade off.
            // The weak pointer keeps this late step from prolonging the table's life after the
            // screen has gone.
            if (auto table = weakTable.lock()) table->setHidden(true);
        });
}

// Leaving.

void iTunesSharedPluginViewController::back() {
    // With nothing chosen there is nothing to lose, so the screen closes without a question.
    // Otherwise the answer comes back through alertViewClickedButtonAtIndex under kHomeAlertTag.
    if (selectedFiles_.empty()) {
        AppAdditions::backForce(*this);
        return;
    }
    InterfaceHelper::showHomeButtonAlertWithTag(weakSelf<platform::AlertViewDelegate>(), kHomeAlertTag);
}

void iTunesSharedPluginViewController::alertViewClickedButtonAtIndex(platform::AlertView& alert,
                                                                     int buttonIndex) {
    // Only button 0 of this very alert leaves; any other button, or an alert with another tag,
    // changes nothing here.
    if (alert.tag() == kHomeAlertTag && buttonIndex == 0) AppAdditions::backForce(*this);
}

}  // namespace lumora
