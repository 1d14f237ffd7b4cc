/*
 * Lists the library's non-empty albums in a table and keeps the selection that the album grids add
 * to and take from. loadAlbums starts a listing whose deliveries fill the rows one album at a
 * time. A tapped row opens a grid that shares this list's library and print run and reports
 * choices back through the two assetPhoto methods. Library changes arrive in assetsUpdated and,
 * directly or after a picked-up camera picture, lead to showSuccessTakePicture, which spaces out
 * the reloads and ends a waiting camera flow.
 */
#include "Sources/Photos/ChoosePicturePluginViewController.h"

#include <algorithm>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/NavigationController.h"
#include "Sources/Photos/AlbumTableViewCell.h"
#include "Sources/Photos/ChoosePicturePluginDetailsViewController.h"

namespace lumora {

ChoosePicturePluginViewController::ChoosePicturePluginViewController(std::string interfaceName)
    : AlbumPluginViewController(std::move(interfaceName)) {}

// The timers' callbacks hold weak references, so invalidating here just stops timers that would
// otherwise fire for a list that is gone.
ChoosePicturePluginViewController::~ChoosePicturePluginViewController() {
    if (successTimer_) successTimer_->invalidate();
    if (guardRetryTimer_) guardRetryTimer_->invalidate();
}

std::shared_ptr<platform::ImagePickerController> ChoosePicturePluginViewController::openImagePickerFor(
    std::weak_ptr<platform::ImagePickerControllerDelegate> delegate) {
    return makeCameraPicker(std::move(delegate));
}

void ChoosePicturePluginViewController::viewDidLoad() {
    AlbumPluginViewController::viewDidLoad();
    // The buttons belong to this controller and keep their closures, so a strong reference in them
    // would form a cycle and keep the list alive.
    auto weak = weakSelf<ChoosePicturePluginViewController>();
    AppAdditions::setBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->back();
    });
    assetsGroupsTableView_->setBackgroundColor(std::nullopt);
    assetsGroupsTableView_->setDataSource(selfAs<platform::TableViewDataSource>());
    assetsGroupsTableView_->setDelegate(selfAs<platform::TableViewDelegate>());
    setTitle(platform::localizedString("Albums"));
    noPicturesLabel_->setText(platform::localizedString("No Photos"));
    // Tablets print from the grid in the detail pane.
    if (!AppAdditions::isTablet()) {
        auto next = InterfaceHelper::barButtonBlueWithTextAndActionForTarget(
            platform::localizedString("Next"), [weak](auto&) {
                if (auto self = weak.lock()) self->printerButton();
            });
        // Nothing is chosen yet at this point; printerButton also returns on an empty selection.
        next->setEnabled(false);
        navigationItem().rightBarButtonItem = next;
    }
    selectedPhotos_.clear();
    loadAlbums();
}

void ChoosePicturePluginViewController::viewWillAppear(bool animated) {
    AlbumPluginViewController::viewWillAppear(animated);
    // Counterpart of viewDidDisappear, which stops observing unless a camera picture is still
    // awaited.
    observeLibraryChanges(true);
    // The library may have changed while a grid was on top (a picture
    // taken there): the albums are listed again.
    if (appearedBefore_) loadAlbums();
    // Set after the test above, so the first appearance does not repeat the load that viewDidLoad
    // has just begun.
    appearedBefore_ = true;
    updateSelectedCount();
    reloadKeepingSelection();
    attachCameraButton();
}

void ChoosePicturePluginViewController::viewDidAppear(bool animated) {
    AlbumPluginViewController::viewDidAppear(animated);
    // openAlbumAt sets this flag so that a second tap cannot open another grid; with the list back
    // on screen, taps count again.
    didSelectRow_ = false;
    if (auto selected = assetsGroupsTableView_->indexPathForSelectedRow())
        assetsGroupsTableView_->deselectRowAtIndexPath(*selected, true);
}

void ChoosePicturePluginViewController::viewDidDisappear(bool animated) {
    AlbumPluginViewController::viewDidDisappear(animated);
    // The camera's picture still on its way is picked up out of sight (a
    // print run may have put the printer selection on top).
    if (!loadingTakePicture_) observeLibraryChanges(false);
}

void ChoosePicturePluginViewController::didRotateFromInterfaceOrientation(
    platform::InterfaceOrientation from) {
    AlbumPluginViewController::didRotateFromInterfaceOrientation(from);
    updateSelectedCount();
}

void ChoosePicturePluginViewController::loadAlbums() {
    // The table stays invisible behind the empty view until the first album with photos arrives,
    // so a listing that finds none or fails needs no further handling.
    assetsGroupsTableView_->setAlpha(0);
    emptyView_->setHidden(false);
    assetsGroups_.clear();
    // Made once and kept, since openAlbumAt hands the same library to each grid and assetsUpdated
    // looks up new pictures in it.
    if (!library_) library_ = std::make_shared<platform::AssetsLibrary>();
    // A later load makes the deliveries of an earlier one stale.
    const int generation = ++loadGeneration_;
    auto weak = weakSelf<ChoosePicturePluginViewController>();
    library_->enumerateGroupsWithTypes(
        platform::AssetsGroupAll,
        [weak, generation](const std::shared_ptr<platform::AssetsGroup>& group, bool*) {
            auto self = weak.lock();
            // If a second load starts while the first still delivers, the first one's callbacks
            // carry 1 against a current 2 and are dropped, so albums are not listed twice.
            if (!self || generation != self->loadGeneration_) return;
            // Albums without photos are skipped, so a row number is an index into assetsGroups_
            // and not a position in the library's own listing.
            if (group && group->numberOfAssets() > 0) {
                self->assetsGroups_.push_back(group);
                self->assetsGroupsTableView_->setAlpha(1);
                self->emptyView_->setHidden(true);
            }
            self->reloadKeepingSelection();
            // A null group marks the end of the listing. The camera roll is looked for only then,
            // because earlier it may not have been delivered yet.
            if (!group && self->openCameraRollWhenListed_) {
                self->openCameraRollWhenListed_ = false;
                self->openCameraRollInPane();
            }
        },
        // An unreadable library shows as an empty one.
        [weak](const std::string&) {
            if (auto self = weak.lock()) self->openCameraRollWhenListed_ = false;
        });
}

void ChoosePicturePluginViewController::reloadKeepingSelection() {
    // The selected row is read before the reload and restored by number, not by album. With row 2
    // selected and two albums left, 2 < 2 fails and no row is selected.
    const auto selected = assetsGroupsTableView_->indexPathForSelectedRow();
    assetsGroupsTableView_->reloadData();
    if (selected && selected->row < assetsGroups_.size())
        assetsGroupsTableView_->selectRowAtIndexPath(*selected, false);
}

std::size_t ChoosePicturePluginViewController::tableViewNumberOfRowsInSection(platform::TableView&,
                                                                              std::size_t) {
    return assetsGroups_.size();
}

std::optional<double> ChoosePicturePluginViewController::tableViewHeightForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath&) {
    return AlbumTableViewCell::kRowHeight;
}

std::shared_ptr<platform::TableViewCell> ChoosePicturePluginViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<AlbumTableViewCell>(
        table.dequeueReusableCellWithIdentifier(AlbumTableViewCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<AlbumTableViewCell>();
    // Guards the index below in case a row is asked for that the current list no longer has; the
    // cell is then returned as it is.
    if (ip.row >= assetsGroups_.size()) return cell;
    const auto& group = assetsGroups_[ip.row];
    cell->titleLabel().setText(group->name() + " (" + std::to_string(group->numberOfAssets()) + ")");
    // Matches on the album a photo was chosen from, so the badge counts choices made in this album
    // and not those made in another.
    const auto chosen =
        std::count_if(selectedPhotos_.begin(), selectedPhotos_.end(),
                      [&](const PhotoItemSelected& item) { return item.album == group->persistentID(); });
    cell->badgeLabel().setText(std::to_string(chosen));
    cell->badgeLabel().setHidden(chosen == 0);
    cell->setAccessibilityLabel(group->name());
    // A reused cell drops another album's picture at once, while a cell already showing this album
    // keeps its picture until the new one arrives, which avoids a flicker on reloads.
    if (cell->albumID() != group->persistentID()) cell->thumbnailView().setImage({});
    // Must be set before loadThumbnail, whose result is shown only if the cell still carries the
    // same ID.
    cell->setAlbumID(group->persistentID());
    loadThumbnail(cell, group);
    return cell;
}

// Finds the picture in the first closure and shows it in the second. The cell is held weakly and
// the album by its ID, so a late result neither keeps a cell alive nor lands on a row reused for
// another album.
void ChoosePicturePluginViewController::loadThumbnail(const std::shared_ptr<AlbumTableViewCell>& cell,
                                                      const std::shared_ptr<platform::AssetsGroup>& group) {
    std::weak_ptr<AlbumTableViewCell> weakCell = cell;
    const auto albumID = group->persistentID();
    thumbnails_.run(
        "album thumbnail",
        [group](const BackgroundAction::Token&) {
            std::shared_ptr<platform::Asset> newest;
            const int count = group->numberOfAssets();
            group->enumerateAssets([&](const std::shared_ptr<platform::Asset>& asset, int index, bool* stop) {
                if (!asset) return;
                // The last photo is taken as the newest: in an album of 40 that is index 39. If
                // the album has shrunk since the count was read, no index matches and the row gets
                // an empty picture.
                if (index + 1 == count) {
                    newest = asset;
                    *stop = true;
                }
            });
            return newest ? newest->thumbnail() : nullptr;
        },
        [weakCell, albumID](std::shared_ptr<const platform::Image> picture) {
            auto row = weakCell.lock();
            // The row may show another album by now.
            if (!row || row->albumID() != albumID) return;
            // Images never change once made, so the shared one may be shown.
            row->thumbnailView().setImage(picture ? platform::ResizableImage::fromImage(
                                                        std::const_pointer_cast<platform::Image>(picture))
                                                  : platform::ResizableImage{});
            row->setNeedsLayout();
        });
}

// False until a first change has been recorded. The bound is inclusive: with 1.0, a change exactly
// one second old still counts as recent, which the retry in showSuccessTakePicture allows for.
bool ChoosePicturePluginViewController::changedWithin(double seconds) const {
    return lastPhotoUpdate_ && platform::Runtime::now() - *lastPhotoUpdate_ <= platform::seconds(seconds);
}

void ChoosePicturePluginViewController::tableViewDidSelectRowAtIndexPath(platform::TableView& table,
                                                                         const platform::IndexPath& ip) {
    // Taps are refused while a grid is already opening, while a camera picture is awaited, and
    // just after a reload, when the rows may have shifted under the finger. The row is deselected
    // so it does not stay highlighted.
    if (didSelectRow_ || loadingTakePicture_ || changedWithin(kChangeGuardSeconds)) {
        table.deselectRowAtIndexPath(ip, false);
        return;
    }
    openAlbumAt(ip.row);
}

void ChoosePicturePluginViewController::openAlbumAt(std::size_t row) {
    if (row >= assetsGroups_.size()) return;
    didSelectRow_ = true;
    auto grid = std::make_shared<ChoosePicturePluginDetailsViewController>(assetsGroups_[row]);
    // The grid is given its delegates, library and print run before it is shown, so they are in
    // place when its view appears.
    grid->setDelegate(delegate());
    grid->setSelectionDelegate(selfAs<AlbumPluginViewController>());
    grid->setLibrary(library_);
    grid->setPrintRun(printRun());
    AppAdditions::pushControllerOrSetDetailsDidSelectRow(*this, grid, &didSelectRow_);
}

void ChoosePicturePluginViewController::assetPhotoSelectedOnAlbum(
    const std::shared_ptr<platform::Asset>& asset, const std::shared_ptr<platform::AssetsGroup>& album) {
    if (!asset || !album) return;
    PhotoItemSelected item{album->persistentID(), asset, assetLocalURLOf(*asset)};
    const auto identity = item.identity();
    // The identity covers both the photo and its album, and a photo already chosen from this album
    // is not added again, so repeated calls leave the count right.
    if (std::any_of(selectedPhotos_.begin(), selectedPhotos_.end(),
                    [&](const PhotoItemSelected& chosen) { return chosen.identity() == identity; }))
        return;
    selectedPhotos_.push_back(std::move(item));
    background_.post([this] { updateSelectedCount(); });
    reloadKeepingSelection();
}

void ChoosePicturePluginViewController::assetPhotoUnselectedOnAlbum(
    const std::shared_ptr<platform::Asset>& asset, const std::shared_ptr<platform::AssetsGroup>& album) {
    if (!asset || !album) return;
    // Built from the same URL and album ID as when the photo was chosen. If nothing matches, the
    // selection stays as it was and only the display is refreshed.
    const auto identity = PhotoItemSelected::identityOf(assetLocalURLOf(*asset), album->persistentID());
    auto found = std::find_if(selectedPhotos_.begin(), selectedPhotos_.end(),
                              [&](const PhotoItemSelected& chosen) { return chosen.identity() == identity; });
    if (found != selectedPhotos_.end()) selectedPhotos_.erase(found);
    updateSelectedCount();
    reloadKeepingSelection();
}

// The camera.

void ChoosePicturePluginViewController::takePicture() {
    if (loadingTakePicture_) return;
    // Checked before the camera opens because the new picture joins the selection in
    // takenPictureFound and needs a free place there.
    if (selectedPhotos_.size() >= kSelectionLimit) {
        showExceedsLimitNotification();
        return;
    }
    AppAdditions::popSplitDetailsController();
    presentCameraPicker();
}

void ChoosePicturePluginViewController::cameraClosed() {
    updateSelectedCount();
}

void ChoosePicturePluginViewController::assetsUpdated(const platform::Notification& notification) {
    auto nav = navigationController();
    // takesLibraryChange is told whether this list is on top of the navigation stack and decides
    // whether the change is handled here, as a grid above it can observe the same changes.
    if (!nav || !takesLibraryChange(nav->topViewController().get() == this)) return;
    // An awaited camera picture takes its own path through takenPictureFound, which chooses it
    // first; other changes go straight to the refresh below.
    if (pickUpIfTakenPictureArrived(notification, library_)) return;
    background_.post([this] { showSuccessTakePicture(); });
}

void ChoosePicturePluginViewController::takenPictureFound(
    const std::shared_ptr<platform::Asset>& asset, const std::shared_ptr<platform::AssetsGroup>& album) {
    assetPhotoSelectedOnAlbum(asset, album);
    showSuccessTakePictureAfterDelay();
}

void ChoosePicturePluginViewController::showSuccessTakePictureAfterDelay() {
    // Each call restarts the wait, so calls at 0 and 0.3 seconds give a single run at 0.8 seconds.
    if (successTimer_) successTimer_->invalidate();
    auto weak = weakSelf<ChoosePicturePluginViewController>();
    successTimer_ = platform::Timer::scheduledTimer(platform::seconds(kSuccessDelaySeconds), false, [weak] {
        if (auto self = weak.lock()) self->showSuccessTakePicture();
    });
}

bool ChoosePicturePluginViewController::openCameraRollInPane() {
    if (!AppAdditions::isTablet()) return false;
    const auto cameraRoll = std::find_if(assetsGroups_.begin(), assetsGroups_.end(), [](const auto& group) {
        return group->type() == platform::AssetsGroupSavedPhotos;
    });
    if (cameraRoll == assetsGroups_.end()) return false;
    // The distance from the start of the vector is the row: a camera roll listed third gives
    // section 0, row 2.
    const platform::IndexPath row{0, static_cast<std::size_t>(cameraRoll - assetsGroups_.begin())};
    assetsGroupsTableView_->selectRowAtIndexPath(row, true);
    assetsGroupsTableView_->scrollToRowAtIndexPath(row, platform::TableViewScrollPosition::Bottom, true);
    // Called directly rather than through the tap handler, whose guards would refuse to open the
    // album while a camera picture is awaited.
    openAlbumAt(row.row);
    return true;
}

void ChoosePicturePluginViewController::showSuccessTakePicture() {
    // Has to come before loadAlbums, which empties the list this searches.
    const bool opened = openCameraRollInPane();
    if (changedWithin(kChangeGuardSeconds)) {
        // The camera's flow must still end: try again once the guard is over.
        if (loadingTakePicture_) {
            // If the last change was 0.4 seconds ago, 0.6 seconds are left and the timer fires
            // after 0.601. The extra millisecond is needed because changedWithin still counts
            // exactly one second as recent.
            const auto left =
                platform::seconds(kChangeGuardSeconds) - (platform::Runtime::now() - *lastPhotoUpdate_);
            if (guardRetryTimer_) guardRetryTimer_->invalidate();
            auto weak = weakSelf<ChoosePicturePluginViewController>();
            guardRetryTimer_ =
                platform::Timer::scheduledTimer(left + platform::milliseconds(1), false, [weak] {
                    if (auto self = weak.lock()) self->showSuccessTakePicture();
                });
        }
        return;
    }
    // Starts a new guard period, during which album taps are refused and further changes do not
    // reload the list.
    lastPhotoUpdate_ = platform::Runtime::now();
    loadAlbums();
    // A camera roll that this very change made (the first picture of the
    // camera) is listed only by the load just begun: its grid opens then.
    if (!opened) openCameraRollWhenListed_ = AppAdditions::isTablet();
    updateSelectedCount();
    // Plain library changes come through here too and have no camera flow to end.
    if (loadingTakePicture_) endCameraFlowWithSuccess();
}

// Printing and leaving.

void ChoosePicturePluginViewController::printerButton() {
    if (selectedPhotos_.empty()) return;
    selectImageQuality();
}

void ChoosePicturePluginViewController::showQualitySheet(
    const std::shared_ptr<platform::ActionSheet>& sheet) {
    // Uses the container's view when there is one, so the sheet is not confined to the list's own
    // area.
    auto host = parentViewController() ? parentViewController()->view() : view();
    sheet->showInView(host);
}

platform::Rect ChoosePicturePluginViewController::conversionOverlayFrame() {
    return view()->bounds();
}

void ChoosePicturePluginViewController::back() {
    // Leaving would lose the chosen photos, so with any chosen the user is asked first and the
    // answer arrives in alertViewClickedButtonAtIndex.
    if (selectedPhotos_.empty()) {
        AppAdditions::backForce(*this);
        return;
    }
    InterfaceHelper::showHomeButtonAlertWithTag(weakSelf<platform::AlertViewDelegate>(), kHomeAlertTag);
}

void ChoosePicturePluginViewController::alertViewClickedButtonAtIndex(platform::AlertView& alert,
                                                                      int buttonIndex) {
    // Button 0 confirms leaving; any other button keeps the list and its selection. The tag keeps
    // answers to other alerts from closing the screen.
    if (alert.tag() == kHomeAlertTag && buttonIndex == 0) AppAdditions::backForce(*this);
}

}  // namespace lumora
