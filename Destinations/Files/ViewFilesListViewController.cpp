/*
 * Shows a set of files in a table and lets the user check which ones go to print. Items enter
 * through setPrintArray or setFilesSet and are split by directory support into the taken and
 * refused lists, which become sections 0 and 1; with previewOff_ set, one read-only section shows
 * them all. The checked count and byte sum are taken once in viewDidLoad and then adjusted by each
 * tap, so the items have to be set before the view loads. The heads read these figures when the
 * table reloads. Thumbnails are decoded in the background and matched to their row again on
 * return.
 */
#include "Destinations/Files/ViewFilesListViewController.h"

#include <algorithm>
#include <cmath>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Helpers/NumberHelper.h"
#include "Destinations/Files/ViewFilesPreviewViewController.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Graphics/ImageDecoding.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/NavigationController.h"
#include "Services/DataModel/Capability.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Sources/Model/LMFileManager.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {

using platform::Color;
using platform::Rect;

namespace {

// Binary megabytes, used wherever the byte sum meets the quota: 10485760 bytes count as exactly
// 10.
constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;
// A head is the phone's width at least, the list's width where it is wider
// (a tablet's sheet), so that its texts centre over the rows.
constexpr double kHeadWidth = 320;
constexpr const char* kPictureIcon = "files_ico_image_64_";
constexpr const char* kHeadBackground = "list_bkg_ALERT_";
const Color kHeadAlertColour = Color::fromRgb(153, 27, 30);
const Color kHeadValidColour = Color::fromRgb(90, 90, 90);
const Color kRefusedTitleColour = Color::fromRgb(233, 97, 36);
const Color kRefusedTextColour = Color::fromRgb(130, 130, 130);
// The row's thumbnail view (FileCell's interface): pictures are decoded at
// about this size, never at the photo's own.
constexpr int kThumbnailPoints = 48;

// Zero lines means no limit, which lets the explanation of the refused head wrap. The empty
// background colour leaves the head's picture visible behind the text.
std::shared_ptr<platform::Label> headLabel(Rect frame, bool bold, Color colour) {
    auto label = std::make_shared<platform::Label>(frame);
    label->setFontSize(13);
    label->setBold(bold);
    label->setTextColor(colour);
    label->setBackgroundColor(std::nullopt);
    label->setNumberOfLines(0);
    return label;
}

// Has to be added to a head before its icon and labels, because later subviews draw over earlier
// ones. The flexible width keeps it stretched across the head if the table widens it.
std::shared_ptr<platform::ImageView> headBackground(Rect frame) {
    auto background = std::make_shared<platform::ImageView>(frame);
    background->setImageNamed(kHeadBackground);
    background->setContentMode(platform::ContentMode::ScaleToFill);
    background->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
    return background;
}

}  // namespace

ViewFilesListViewController::ViewFilesListViewController(std::string interfaceName)
    : ViewController(std::move(interfaceName)) {}

ViewFilesListViewController::~ViewFilesListViewController() = default;

// The items themselves are shared, not copied: a tap changes the selected flag in the very objects
// the caller handed over.
void ViewFilesListViewController::setPrintArray(std::vector<std::shared_ptr<PrintContentSelection>> items) {
    printContent_ = std::move(items);
    splitBySupport();
}

// Each file gets a wrapper with fileInfo alone. Having no printable content, such an item adds
// nothing to the byte sum, opens no preview and shows the icon of its file type.
void ViewFilesListViewController::setFilesSet(const std::vector<std::shared_ptr<FileInfo>>& files) {
    printContent_.clear();
    for (const auto& file : files) {
        auto item = std::make_shared<PrintContentSelection>();
        item->fileInfo = file;
        printContent_.push_back(std::move(item));
    }
    splitBySupport();
}

void ViewFilesListViewController::bindInterface(platform::InterfaceBindings& bindings) {
    // The name has to match the outlet in the interface file. Until it is bound the table pointer
    // is null, which headWidth allows for.
    bindings.bindOutlet("viewFilesTableView", &viewFilesTableView_);
}

void ViewFilesListViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // Both figures have to stand before reloadData below, since building the selection head reads
    // them for its state and text.
    sizeOfSelectedFiles_ = getSizeOfFiles();
    checked_ = countChecked();
    navigationItem().hidesBackButton = true;
    navigationItem().leftBarButtonItem = InterfaceHelper::barButtonWithImageAndActionForTarget(
        "btn_top_back_", [this](platform::BarButtonItem&) { back(); });
    setTitle(platform::localizedString("File list"));
    navigationItem().rightBarButtonItem = InterfaceHelper::barButtonWithImageAndActionForTarget(
        "btn_top_home_", [this](platform::BarButtonItem&) { home(); });
    viewFilesTableView_->setBackgroundColor(std::nullopt);
    viewFilesTableView_->setRowHeight(FileCell::kRowHeight);
    viewFilesTableView_->setDataSource(selfAs<platform::TableViewDataSource>());
    viewFilesTableView_->setDelegate(selfAs<platform::TableViewDelegate>());
    viewFilesTableView_->reloadData();
    // Remembers the width the heads were made for, so that the first layout reloads only if it
    // gives the table another one.
    headsBuiltWidth_ = viewFilesTableView_->bounds().width();
}

void ViewFilesListViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Allows the next preview once this screen is back in front; openPreview sets the flag to keep
    // a quick second tap from pushing twice.
    didSelectRow_ = false;
}

void ViewFilesListViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    // The list starts under the bars over the screen.
    const auto bounds = view()->bounds();
    // With a bar of 64 points over a view 568 high, the table starts at 64 and is 504 high. The
    // lower bound of zero prevents a negative height when the view is shorter than its bars.
    const double top = topLayoutGuideLength();
    viewFilesTableView_->setFrame(Rect::make(0, top, bounds.width(), std::max(0.0, bounds.height() - top)));
    // The heads take the list's width: built again once it is known (a
    // tablet's sheet is wider than the interface file).
    if (viewFilesTableView_->bounds().width() != headsBuiltWidth_) {
        // Stored before the reload, so that a layout pass caused by reloading finds the width
        // settled and does not reload again.
        headsBuiltWidth_ = viewFilesTableView_->bounds().width();
        viewFilesTableView_->reloadData();
    }
}

void ViewFilesListViewController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void ViewFilesListViewController::home() {
    // Without confirmation the screen is left at once. Otherwise this only puts up the alert, and
    // the answer arrives in alertViewClickedButtonAtIndex, recognised by its tag.
    if (!showConfirmationForHomeButton_) {
        AppAdditions::forceHome(*this);
        return;
    }
    InterfaceHelper::showHomeButtonAlertWithTag(weakSelf<platform::AlertViewDelegate>(), kHomeAlertTag);
}

void ViewFilesListViewController::alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) {
    // Button 0 is the one that confirms; another button, or an alert with a different tag, changes
    // nothing.
    if (alert.tag() == kHomeAlertTag && buttonIndex == 0) AppAdditions::forceHome(*this);
}

// The lists and the figures of the head.

void ViewFilesListViewController::splitBySupport() {
    // Cleared first so that a second set of items replaces the first. Both lists keep the order of
    // printContent_ and share its objects, so a check made through one is seen through the other.
    // The items must not be null.
    taken_.clear();
    refused_.clear();
    for (const auto& item : printContent_) (item->supportedByDirectory ? taken_ : refused_).push_back(item);
}

// Sums the selected items that have printable content. A size of zero is taken as not measured
// yet, so the call may measure files as it goes, and a truly empty file is measured again on each
// call.
double ViewFilesListViewController::getSizeOfFiles() {
    double bytes = 0;
    for (const auto& item : printContent_) {
        if (!item->selected || !item->printableContent) continue;
        auto& content = *item->printableContent;
        if (content.fileSize() == 0) content.measureFileSize();
        bytes += content.fileSize();
    }
    return bytes;
}

int ViewFilesListViewController::checkedCount() const {
    // Returns the kept count, which taps move by one; countChecked walks the whole list and serves
    // only to set it on load.
    return checked_;
}

int ViewFilesListViewController::countChecked() const {
    return static_cast<int>(std::count_if(printContent_.begin(), printContent_.end(),
                                          [](const auto& item) { return item->selected; }));
}

double ViewFilesListViewController::quotaMegabytes() const {
    // A directory without capabilities (or none, for a job's files) has no
    // quota.
    auto capabilities = directory_ ? directory_->Capabilities() : nullptr;
    // Zero stands for no quota, whether the directory, its capabilities or the value is absent.
    // Callers therefore test for at least 1 before comparing.
    return capabilities ? static_cast<double>(capabilities->jobQuota().value_or(0)) : 0.0;
}

// The order of the tests decides which problem is shown. With a limit of 10 files and a quota of
// 20, 11 checked files give TooManyFiles even if they also exceed the quota. Both limits are
// inclusive: 10 files of exactly 20 megabytes are Valid. A file limit below 1 means there is none.
ViewFilesListViewController::HeadState ViewFilesListViewController::headState() const {
    const int checked = checkedCount();
    const double quota = quotaMegabytes();
    if (maxFilesSupported_ >= 1 && checked > maxFilesSupported_) return HeadState::TooManyFiles;
    if (checked == 0) return HeadState::NothingChecked;
    if (quota >= 1 && sizeOfSelectedFiles_ / kBytesPerMegabyte > quota) return HeadState::OverQuota;
    return HeadState::Valid;
}

std::string ViewFilesListViewController::countText(int checked) const {
    const std::size_t taken = getSupportedContent().size();
    // The limit is shown only if it can be exceeded. With a limit of 10, three checked out of 12
    // taken files read "3/10", but three out of 8 read just "3".
    const std::string count = maxFilesSupported_ >= 1 && taken > static_cast<std::size_t>(maxFilesSupported_)
                                  ? platform::formatString("%d/%d", checked, maxFilesSupported_)
                                  : platform::formatString("%d", checked);
    const std::string size = NumberHelper::stringFromFileSize(static_cast<float>(sizeOfSelectedFiles_));
    return platform::localizedFormat(checked == 1 ? "notification62" : "notification61", count, size);
}

// Sections and their heads.

std::shared_ptr<PrintContentSelection> ViewFilesListViewController::itemAt(
    const platform::IndexPath& ip) const {
    // A row or section outside the lists gives null instead of reading past the end. Without
    // previews the rows index printContent_ directly, so refused files stay in their original
    // place among the others.
    if (previewOff_)
        return ip.section == 0 && ip.row < printContent_.size() ? printContent_[ip.row] : nullptr;
    if (ip.section == 0) return ip.row < taken_.size() ? taken_[ip.row] : nullptr;
    if (ip.section == 1) return ip.row < refused_.size() ? refused_[ip.row] : nullptr;
    return nullptr;
}

std::size_t ViewFilesListViewController::numberOfSectionsInTableView(platform::TableView&) {
    if (previewOff_) return 1;
    // Section 0 exists even when nothing is taken, which keeps the refused files at section 1 for
    // every other method. With no taken and three refused files there are two sections, of 0 and 3
    // rows.
    return getNotSupportedContent().empty() ? 1 : 2;
}

std::size_t ViewFilesListViewController::tableViewNumberOfRowsInSection(platform::TableView&,
                                                                        std::size_t section) {
    if (previewOff_) return section == 0 ? printContent_.size() : 0;
    if (section == 0) return getSupportedContent().size();
    if (section == 1) return getNotSupportedContent().size();
    return 0;
}

// The table asks for a head's height and its view separately, so the conditions here and in
// tableViewViewForHeaderInSection have to change together. Otherwise a head would get no room, or
// an empty gap would appear.
std::optional<double> ViewFilesListViewController::tableViewHeightForHeaderInSection(platform::TableView&,
                                                                                     std::size_t section) {
    if (previewOff_) return 0.0;
    const bool takenRows = !getSupportedContent().empty();
    if (section == 0) return takenRows ? kSelectionHeadHeight : 0.0;
    if (section == 1) {
        if (getNotSupportedContent().empty()) return 0.0;
        // The first height includes room for the gap that refusedHead puts below the taken rows;
        // with no taken rows there is nothing to separate.
        return takenRows ? kRefusedHeadHeight : kRefusedHeadAloneHeight;
    }
    return 0.0;
}

std::shared_ptr<platform::View> ViewFilesListViewController::tableViewViewForHeaderInSection(
    platform::TableView&, std::size_t section) {
    if (previewOff_) return nullptr;
    const bool takenRows = !getSupportedContent().empty();
    // A fresh head is built on each request, so its colour, icon and text follow the figures of
    // that moment. This is why a reload is enough to bring it up to date.
    if (section == 0) return takenRows ? selectionHead() : nullptr;
    if (section == 1 && !getNotSupportedContent().empty()) return refusedHead(takenRows);
    return nullptr;
}

double ViewFilesListViewController::headWidth() const {
    // A table 540 points wide gives 540, one of 300 gives 320, and so does a table not bound yet.
    return std::max(kHeadWidth, viewFilesTableView_ ? viewFilesTableView_->bounds().width() : 0.0);
}

std::shared_ptr<platform::View> ViewFilesListViewController::selectionHead() {
    auto head = std::make_shared<platform::View>(Rect::make(0, 0, headWidth(), kSelectionHeadHeight));
    head->setBackgroundColor(std::nullopt);
    head->setClipsToBounds(true);
    head->addSubview(headBackground(head->frame()));

    const HeadState state = headState();
    const bool valid = state == HeadState::Valid;
    auto icon = std::make_shared<platform::ImageView>();
    icon->setImageNamed(valid ? "select_" : "status_alert_");
    // Takes the picture's own size first; only the origin is then replaced, so the icon is not
    // stretched.
    icon->sizeToFit();
    auto iconFrame = icon->frame();
    iconFrame.origin = {10, valid ? 15.0 : 12.0};
    icon->setFrame(iconFrame);
    head->addSubview(icon);

    // Leaves 40 points on the left for the icon and 10 free on the right: in a head of 320 the
    // label is 270 wide and ends at 310.
    auto label = headLabel(Rect::make(40, 0, headWidth() - 50, kSelectionHeadHeight), true,
                           valid ? kHeadValidColour : kHeadAlertColour);
    label->setMinimumScaleFactor(0.9);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setTextAlignment(platform::TextAlignment::Left);
    // Only an exceeded quota replaces the summary. Too many files, or none checked, still show the
    // count and size, but in the alert colour with the alert icon.
    if (state == HeadState::OverQuota) {
        label->setText(platform::localizedFormat("notification86", static_cast<int>(quotaMegabytes())));
    } else {
        label->setText(countText(checkedCount()));
    }
    head->addSubview(label);
    // Kept so that a tap can rewrite the text without a reload. Each new head replaces them, so
    // they refer to the one built last.
    totalSelectedLabel_ = std::move(label);
    totalSelectedIcon_ = std::move(icon);
    return head;
}

std::shared_ptr<platform::View> ViewFilesListViewController::refusedHead(bool afterSelection) {
    const double height = afterSelection ? kRefusedHeadHeight : kRefusedHeadAloneHeight;
    auto head = std::make_shared<platform::View>(Rect::make(0, 0, headWidth(), height));
    head->setBackgroundColor(std::nullopt);
    head->setClipsToBounds(true);
    if (afterSelection) {
        // The list's own background between the two sections.
        auto gap = std::make_shared<platform::ImageView>();
        gap->setImageNamed("bkg_full_");
        gap->sizeToFit();
        gap->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
        head->addSubview(gap);
    }
    head->addSubview(headBackground(head->frame()));

    const double width = headWidth() - 20;
    // Below a selection head both texts sit 5 points lower, the title at 15 instead of 10 and the
    // explanation at 35 instead of 30.
    auto title = headLabel(Rect::make(10, afterSelection ? 15 : 10, width, 15), true, kRefusedTitleColour);
    title->setMinimumScaleFactor(0.9);
    title->setAdjustsFontSizeToFitWidth(true);
    title->setTextAlignment(platform::TextAlignment::Center);
    title->setText(platform::localizedString("hint88"));
    head->addSubview(title);

    auto explanation =
        headLabel(Rect::make(10, afterSelection ? 35 : 30, width, 0), false, kRefusedTextColour);
    explanation->setTextAlignment(platform::TextAlignment::Center);
    explanation->setText(platform::localizedString("hint89"));
    // As high as the text needs at the phone's width.
    const auto needed = explanation->sizeThatFits({302, 1e9});
    auto frame = explanation->frame();
    // Rounded up so that a fractional height does not cut the last line: 30.4 becomes 31.
    frame.size.height = std::ceil(needed.height);
    explanation->setFrame(frame);
    head->addSubview(explanation);
    return head;
}

// Rows.

std::shared_ptr<platform::TableViewCell> ViewFilesListViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    const auto item = itemAt(ip);
    const bool refused = !previewOff_ && ip.section == 1;
    const bool tooLarge = refused && item && item->printableContent &&
                          item->printableContent->isSupported() == ContentSupportState::TooLarge;
    // Rows for files that are too large get a reuse queue of their own, because setForDropboxItem
    // gives them a second line that an ordinary row must not inherit.
    const char* identifier = tooLarge ? kTwoLineReuseIdentifier : FileCell::kReuseIdentifier;
    auto cell = std::dynamic_pointer_cast<FileCell>(table.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = FileCell::cellFromNib();
        // The row's interface file did not load: a plain row keeps the list
        // usable.
        if (!cell) return std::make_shared<platform::TableViewCell>();
        // The cell has to carry this identifier before it goes back to the table, or it would be
        // queued among the one-line rows.
        if (tooLarge) cell->setReuseIdentifier(kTwoLineReuseIdentifier);
    }
    // A reused row starts as the interface file made it: its second line
    // shows again each time.
    if (tooLarge) cell->setForDropboxItem();
    cell->thumbnail()->setContentMode(platform::ContentMode::Center);
    // Recorded before the early return below, so that a reused cell forgets its former item even
    // when there is no new one. A thumbnail still on its way for the old item then finds no match
    // and is dropped.
    rowItems_[cell.get()] = item;
    if (!item) return cell;

    std::string name;
    if (previewOff_) {
        name = item->fileInfo ? item->fileInfo->Name().value_or("") : "";
        cell->infoButton()->setHidden(true);
        cell->setInfoAction({});
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        cell->setDisableSelection(true);
        cell->selectRow(item->selected);
        cell->selectedImage()->setHidden(true);
    } else {
        name = item->printableContent ? item->printableContent->fileName() : "";
        // Taken rows and refused rows that are not too large share one reuse queue. Each setting
        // is therefore written for both cases, or a taken row could keep the disabled state of a
        // refused one.
        cell->setDisableSelection(refused);
        cell->setSelectionStyle(refused ? platform::TableViewCellSelectionStyle::None
                                        : platform::TableViewCellSelectionStyle::Default);
        cell->infoButton()->setHidden(false);
        cell->infoButton()->setAccessibilityLabel("Preview " + name);
        // The cell keeps this action, and the screen keeps the table with its cells. A strong
        // reference to the screen would close that circle and none of them would be freed.
        auto weak = weakSelf<ViewFilesListViewController>();
        std::weak_ptr<PrintContentSelection> shown = item;
        cell->setInfoAction([weak, shown] {
            auto self = weak.lock();
            if (auto chosen = shown.lock(); self && chosen) self->openPreview(chosen);
        });
        cell->selectRow(item->selected);
    }
    cell->titleLabel()->setText(name);

    if (refused) {
        cell->thumbnail()->setImageNamed("status_alert_");
        if (tooLarge) {
            // The limit is cut to whole units for the text, so 10.5 would read 10, and it reads 0
            // when the directory has no capabilities.
            auto capabilities = directory_ ? directory_->Capabilities() : nullptr;
            const auto maximum = capabilities ? capabilities->jobMaximumFileSize().value_or(0) : 0.0;
            cell->detailsLabel()->setText(platform::localizedFormat("hint136", static_cast<int>(maximum)));
        }
    } else {
        showFileIcon(*cell, cell, item, name);
    }
    return cell;
}

void ViewFilesListViewController::showFileIcon(FileCell& cell, const std::shared_ptr<FileCell>& shared,
                                               const std::shared_ptr<PrintContentSelection>& item,
                                               const std::string& name) {
    auto& thumbnail = *cell.thumbnail();
    const std::string icon = fileTypeIconName(name);
    const auto* content = item->printableContent.get();
    // The picture itself is shown only if the file name and the content type both say it is an
    // image. Items made from a job's files have no content and always end here with the icon.
    if (icon != kPictureIcon || !content || content->type() != PrintableContentType::Image) {
        thumbnail.setImageNamed(icon);
        return;
    }
    // A picture about to be printed shows itself: its thumbnail file, else
    // the picture the photo source made, else the kind's picture.
    thumbnail.setContentMode(platform::ContentMode::ScaleAspectFill);
    if (content->thumbnailPath() && !content->thumbnailPath()->empty()) {
        // Emptied at once because decoding takes a while and a reused row would meanwhile show the
        // picture of its former item.
        thumbnail.setImage({});
        loadThumbnailOfImage(*content->thumbnailPath(), shared, item);
    } else if (content->thumbnailImage()) {
        // Images never change once made, so the item's own may be shown.
        thumbnail.setImage(platform::ResizableImage::fromImage(
            std::const_pointer_cast<platform::Image>(content->thumbnailImage())));
    } else {
        thumbnail.setContentMode(platform::ContentMode::Center);
        thumbnail.setImageNamed(kPictureIcon);
    }
}

// Decodes in the background and sets the result only if the row still shows the same item. Cell
// and item are held weakly, so a pending decode keeps neither alive after the list has dropped
// them.
void ViewFilesListViewController::loadThumbnailOfImage(const std::string& path,
                                                       const std::shared_ptr<FileCell>& cell,
                                                       const std::shared_ptr<PrintContentSelection>& item) {
    ++thumbnailsPending_;
    std::weak_ptr<FileCell> weakCell = cell;
    std::weak_ptr<PrintContentSelection> weakItem = item;
    // The size is in pixels: 48 points on a screen of scale 2 make 96. Rounding up avoids a
    // picture slightly too small at a fractional scale.
    const int side = static_cast<int>(std::ceil(kThumbnailPoints * platform::Image::mainScreenScale()));
    thumbnails_.run(
        "file list thumbnail",
        [path, side](const BackgroundAction::Token&) {
            // From cloud storage, so from outside: decoded within the image
            // layer's bounds, a damaged file giving nothing.
            std::shared_ptr<platform::Image> picture;
            // Missing data leaves the picture null. That is not a failure: it reaches the next
            // handler, which shows the general picture icon.
            if (auto bytes = LMFileManager::readDataFromSecureStorage(path))
                picture = platform::decodeImage(*bytes, side, side);
            return picture;
        },
        [this, weakCell, weakItem](std::shared_ptr<platform::Image> picture) {
            // Counted down before the early returns, so that a result nobody wants any more still
            // leaves the pending count right.
            --thumbnailsPending_;
            auto row = weakCell.lock();
            auto asked = weakItem.lock();
            if (!row || !asked) return;
            // The row may show another item by now.
            const auto shown = rowItems_.find(row.get());
            // Items are compared by identity. If the row went from item A to item B while A was
            // decoding, A's picture is discarded here and B's own request fills the row.
            if (shown == rowItems_.end() || shown->second.lock() != asked) return;
            auto& thumbnail = *row->thumbnail();
            if (picture) {
                thumbnail.setContentMode(platform::ContentMode::ScaleAspectFill);
                thumbnail.setImage(platform::ResizableImage::fromImage(picture));
            } else {
                thumbnail.setContentMode(platform::ContentMode::Center);
                thumbnail.setImageNamed(kPictureIcon);
            }
            row->setNeedsLayout();
        },
        [this](const std::string& failure) {
            --thumbnailsPending_;
            platform::Log::error(platform::LogCategory::App, "file list thumbnail failed: " + failure);
        });
}

// Taps.

void ViewFilesListViewController::tableViewDidSelectRowAtIndexPath(platform::TableView& table,
                                                                   const platform::IndexPath& ip) {
    const auto item = itemAt(ip);
    // A job's files are only shown.
    if (previewOff_ || !item) {
        table.deselectRowAtIndexPath(ip, false);
        return;
    }
    // The figures before the tap are saved here because the tests at the end compare both sides of
    // the change.
    const int before = checkedCount();
    const double sizeBefore = sizeOfSelectedFiles_ / kBytesPerMegabyte;
    if (!item->supportedByDirectory) {
        table.deselectRowAtIndexPath(ip, false);
        return;
    }
    // Writes into the shared item, so the change shows in printContent_ and to whoever supplied
    // it. The visible cell is updated directly, as most taps do not reload the table.
    item->selected = !item->selected;
    if (auto cell = std::dynamic_pointer_cast<FileCell>(table.cellForRowAtIndexPath(ip)))
        cell->selectRow(item->selected);
    const int after = before + (item->selected ? 1 : -1);
    checked_ = after;
    // The same sum getSizeOfFiles gives, without walking every item: byte
    // counts are whole numbers, which a double adds and takes away exactly.
    if (auto* content = item->printableContent.get()) {
        // An item unchecked since loading may not have been measured yet, and without this its
        // first check would add zero bytes.
        if (content->fileSize() == 0) content->measureFileSize();
        sizeOfSelectedFiles_ += item->selected ? content->fileSize() : -content->fileSize();
    }
    // Between reloads only the summary follows; its colour and icon stay.
    if (totalSelectedLabel_) totalSelectedLabel_->setText(countText(after));

    const int most = maxFilesSupported_;
    const double quota = quotaMegabytes();
    const double sizeAfter = sizeOfSelectedFiles_ / kBytesPerMegabyte;
    // Only the step over the limit counts, in either direction. With a limit of 10, going from 10
    // to 11 or from 11 to 10 reloads, while 11 to 12 leaves the head in the same state.
    const bool crossedLimit =
        most > 0 && ((after > before && after == most + 1) || (after < before && after == most));
    // The same idea for the quota, where equality still fits. With a quota of 20, going from 19.5
    // to 20.5 reloads and from 20.5 to 22 does not.
    const bool crossedQuota = quota >= 1 && ((sizeBefore <= quota && sizeAfter > quota) ||
                                             (sizeBefore > quota && sizeAfter <= quota));
    // Reaching or leaving zero checked files also changes the head's state. These are the moments
    // when its colour and icon have to be rebuilt, which the reload does through selectionHead.
    if (crossedLimit || after == 0 || before == 0 || crossedQuota) {
        ++toggleReloads_;
        table.reloadData();
    }
    table.deselectRowAtIndexPath(ip, true);
}

// The preview.

void ViewFilesListViewController::openPreview(const std::shared_ptr<PrintContentSelection>& item) {
    // Ignores the tap while another preview is opening, and for items without printable content,
    // which have no address to load.
    if (previewOff_ || didSelectRow_ || !item || !item->printableContent) return;
    didSelectRow_ = true;
    auto preview = std::make_shared<ViewFilesPreviewViewController>();
    const auto& content = *item->printableContent;
    // A charset marks text that has to be decoded with it, so it is passed on together with the
    // type. Other content is loaded from its address alone.
    if (content.charset() && !content.charset()->empty()) {
        // A mail body has no type of its own; its name says it is a page.
        auto mime = content.getMimeType();
        if (!mime && PrintableContent::typeForFilename(content.fileName()) == PrintableContentType::HTML)
            mime = "text/html";
        // A type the content gives itself takes precedence over the one derived from the name; if
        // neither is known, an empty string is passed.
        preview->loadContentWithURLCharsetMime(content.url(), *content.charset(), mime.value_or(""));
    } else {
        preview->loadContent(content.url());
    }
    if (auto nav = navigationController()) nav->pushViewController(std::move(preview), true);
}

}  // namespace lumora
