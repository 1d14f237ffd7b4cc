// The Box browser's rows: one per item of the open folder, folders with
// the count of files chosen inside them, files chosen by a tap.
#include <algorithm>

#include "App/Kit/Helpers/DateHelper.h"
#include "App/Kit/Helpers/NumberHelper.h"
#include "App/Kit/Widgets/FileCell.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Sources/CloudStorage/Box/BoxPluginViewController.h"

namespace lumora {

using platform::BoxItemPtr;

// A row number is an index into itemsCollection_ here and in the other row methods, so the list
// may change only together with a reload of the table.
std::size_t BoxPluginViewController::tableViewNumberOfRowsInSection(platform::TableView&, std::size_t) {
    return itemsCollection_.size();
}

// Files are matched by id and not by pointer, because each listing brings new item objects: a file
// chosen earlier is still recognised when its folder is opened again.
bool BoxPluginViewController::isSelectedId(const std::string& id) const {
    return std::any_of(selectedFiles_.begin(), selectedFiles_.end(),
                       [&](const FileSelectedForPrint& f) { return f.boxItem && f.boxItem->id == id; });
}

std::shared_ptr<platform::TableViewCell> BoxPluginViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<FileCellBox>(
        table.dequeueReusableCellWithIdentifier(platform::formatString("FileCellId%d", ip.row)));
    if (!cell) {
        cell = FileCellBox::cellBoxFromNib();
        if (!cell) return std::make_shared<platform::TableViewCell>();
    }
    // The table may ask for a row of a list that has since become shorter; it then gets a cell
    // without content rather than a read past the end.
    if (ip.row >= itemsCollection_.size()) return cell;
    const auto& item = itemsCollection_[ip.row];
    // A dequeued cell may still carry another item's picture, spinner, action or mark, so these
    // are reset before the branches below set what the kind of item needs.
    cell->loadingIndicator()->stopAnimating();
    cell->thumbnail()->setContentMode(platform::ContentMode::Center);
    cell->setBoxModelID(item->id);
    cell->setDisableSelection(false);
    cell->titleLabel()->setText(item->name);
    cell->setInfoAction({});
    cell->infoButton()->setHidden(true);
    if (item->isFolder()) {
        cell->setForDropboxDir();
        cell->selectRow(false);
        cell->thumbnail()->setImageNamed("files_ico_FOLDER_64_");
        cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
        cell->setSelectedCounter(getSelectedCountForFolder(*item));
        return cell;
    }
    cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
    if (item->kind == platform::BoxItemKind::WebLink) {
        // A web link is listed but cannot be chosen or previewed.
        cell->setDisableSelection(true);
        cell->setForDropboxItem();
        cell->detailsLabel()->setText("");
        cell->thumbnail()->setImageNamed("icon_Email_other_64_");
    } else {
        cell->detailsLabel()->setText(
            platform::formatString("%@, %@", NumberHelper::stringFromFileSize(static_cast<float>(item->size)),
                                   DateHelper::stringFromDateDateFormat(
                                       std::chrono::system_clock::from_time_t(item->modifiedAt), 2)));
        cell->setForDropboxItem();
        if (isImageName(item->name)) {
            // The empty image is the sign downloadThumbnails looks for: it skips a row whose image
            // is not empty. The spinner started below runs until applyImageToCell or
            // thumbnailFailed stops it.
            cell->thumbnail()->setImage({});
            if (const auto cached = findThumbnailItemOnCache(item->id)) {
                applyImageToCell(*cached, *cell);
            } else {
                cell->loadingIndicator()->startAnimating();
            }
        } else {
            cell->thumbnail()->setImageNamed(fileTypeIconName(item->name));
        }
        cell->infoButton()->setHidden(false);
        cell->infoButton()->setAccessibilityLabel("Preview " + item->name);
        auto weak = weakSelf<BoxPluginViewController>();
        // The action keeps the item's id and not its row, since the list may be replaced before
        // the tap. The id is looked up in the current list, and nothing opens if it is no longer
        // there.
        cell->setInfoAction([weak, id = item->id] {
            auto self = weak.lock();
            if (!self) return;
            const auto& items = self->itemsCollection_;
            const auto found =
                std::find_if(items.begin(), items.end(), [&](const BoxItemPtr& i) { return i->id == id; });
            if (found != items.end()) self->openPreviewAtRow(static_cast<std::size_t>(found - items.begin()));
        });
    }
    cell->selectRow(isSelectedId(item->id));
    cell->setSelectedCounter(0);
    return cell;
}

// Brings the marks of the rows on screen in line with selectedFiles_; other rows get theirs in
// tableViewCellForRowAtIndexPath. Folder rows are passed over: a tapped file lies in the open
// folder itself, so it cannot change the count of a folder listed beside it.
void BoxPluginViewController::markVisibleRows() {
    for (const auto& visible : iTunesSharedTableView()->visibleCells()) {
        auto cell = std::dynamic_pointer_cast<FileCellBox>(visible);
        if (!cell || cell->isFolder()) continue;
        cell->selectRow(isSelectedId(cell->boxModelID()));
    }
}

void BoxPluginViewController::tableViewDidSelectRowAtIndexPath(platform::TableView& table,
                                                               const platform::IndexPath& ip) {
    if (ip.row >= itemsCollection_.size()) return;
    const auto item = itemsCollection_[ip.row];
    if (item->isFolder()) {
        // The thumbnails still on their way belong to rows about to be replaced, so they are
        // stopped before the new folder is opened.
        cancelThumbnailOperations();
        pushBoxFolderFirst(item, false);
    } else if (item->isFile()) {
        const auto found = std::find_if(
            selectedFiles_.begin(), selectedFiles_.end(),
            [&](const FileSelectedForPrint& f) { return f.boxItem && f.boxItem->id == item->id; });
        if (found != selectedFiles_.end()) {
            selectedFiles_.erase(found);
        } else {
            FileSelectedForPrint chosen;
            chosen.boxItem = item;
            // A new choice goes to the end, and the print run follows this order. Tapping A, B, A,
            // A leaves B, A: the third tap takes A out and the fourth appends it.
            selectedFiles_.push_back(std::move(chosen));
        }
        markVisibleRows();
        updateSelectedCount();
    }
    // This clears the table's own highlight only; the mark of a chosen file is set by selectRow on
    // the cell.
    table.deselectRowAtIndexPath(ip, true);
    enableDetailNext();
}

}  // namespace lumora
