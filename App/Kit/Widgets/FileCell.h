#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableViewCell.h"

namespace lumora {

// The picture a file row shows for a file name: the first kind whose text the
// name holds anywhere, without regard to case, in this order: Word (".doc",
// ".dot", ".rtf"), PowerPoint, Excel, pictures, ".txt", ".pdf"; anything
// else the generic picture. The order differs from the content type's on
// purpose: "a.xls.doc" shows the Word picture though it prints as a
// spreadsheet, and HTML, MHT and CSV files show the generic one.
std::string fileTypeIconName(std::string_view fileName);

// The row of a file or a folder in the file lists (the shared files, the
// cloud-storage browsers, the files about to be printed): a picture (the
// file kind's, a folder's or a thumbnail), the name, a second line, a check
// mark for a chosen file, a count of the chosen files inside a folder, and
// an information button at the right end that opens the file's preview.
class FileCell : public platform::TableViewCell {
public:
    static constexpr const char* kInterface = "FileCell";
    static constexpr const char* kReuseIdentifier = "FileCellId";
    static constexpr double kRowHeight = 76;
    // Where the counter of chosen files inside a folder stands.
    static constexpr double kCounterX = 270;
    static constexpr double kCounterY = 25;
    static constexpr double kCounterSize = 24;

    // Which button ends the row: the detail-disclosure button of systems
    // before 7.0, the plain information button from then on.
    enum class Accessory { DetailDisclosure, Detail };

    FileCell() : TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier) {}
    std::string className() const override { return "FileCell"; }

    // A row from the interface file, or nothing when the file does not load
    // or holds no FileCell. Its reuse identifier is "FileCellId" whatever
    // the file says.
    static std::shared_ptr<FileCell> cellFromNib();
    // Interface files name the class only after this (cellFromNib calls it).
    static void registerInterfaceClasses();

    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::Label> detailsLabel() const { return detailsLabel_; }
    std::shared_ptr<platform::ActivityIndicatorView> loadingIndicator() const { return loadingIndicator_; }
    std::shared_ptr<platform::ImageView> thumbnail() const { return thumbnail_; }
    std::shared_ptr<platform::ImageView> selectedImage() const { return selectedImage_; }
    // The counter, once setSelectedCounter made it.
    std::shared_ptr<platform::Label> counterLabel() const { return counterLabel_; }
    // The picture behind the row (selectRow).
    std::shared_ptr<platform::ImageView> rowBackground() const { return rowBackground_; }
    std::shared_ptr<platform::Button> infoButton() const { return infoButton_; }

    const std::string& dropboxPath() const { return dropboxPath_; }
    void setDropboxPath(std::string path) { dropboxPath_ = std::move(path); }
    bool disableSelection() const { return disableSelection_; }
    void setDisableSelection(bool on) { disableSelection_ = on; }
    bool isFolder() const { return folder_; }
    Accessory accessory() const { return accessoryKind_; }

    // What the information button does (the list opens the preview of the
    // row's file); the button holds nothing of the list.
    void setInfoAction(std::function<void()> action) { infoAction_ = std::move(action); }

    // A finger on the row (or lifted): the texts turn white over the
    // highlighted background, grey 60 otherwise; a file's picture gets a
    // light shade. Nothing with disableSelection.
    void setHighlighted(bool on, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    // A file's picture is shaded darker while the row is selected.
    void setSelected(bool on, bool animated = false) override;
    // The circular count of the chosen files inside a folder; below 1 it
    // hides. Made on first use, in the row itself (not its content).
    void setSelectedCounter(int count);
    // Lays the row out for a file: the second line shows, the name higher.
    void setForDropboxItem();
    // Lays the row out for a folder: no second line, the name centred.
    void setForDropboxDir();
    // The check mark and the row's background: the plain background for a
    // chosen row and for a folder, the unselected one for another file.
    void selectRow(bool chosen);
    // A row handed out again starts as the interface file made it, so that
    // nothing of what it showed before (a file's shaded picture behind a
    // folder, a counter, a spinner) is left for its next kind.
    void prepareForReuse() override;

protected:
    std::string defaultAccessibilityLabel() const override {
        return titleLabel_ ? titleLabel_->text() : std::string();
    }
    // Binds the file's outlets into `cell`.
    static void bindOutlets(platform::InterfaceBindings& bindings, FileCell& cell);
    // After a load: the accessory, the spinner and the picture's fit.
    void finishFromNib();
    void copyOutletsFrom(const FileCell& other);
    // The first row of the class in the interface file (a FileCell that is
    // no subclass, for FileCell itself), outlets bound; nothing on failure.
    template <class Cell>
    static std::shared_ptr<Cell> rowFromNib(const char* interface);

private:
    // What the interface file made of the parts a row changes.
    struct AsMade {
        platform::Rect titleFrame;
        platform::Rect detailsFrame;
        platform::Color titleColor;
        platform::Color detailsColor;
        bool detailsHidden = true;
        bool selectedImageHidden = true;
        std::optional<platform::Color> thumbnailBackground;
        platform::ContentMode thumbnailMode = platform::ContentMode::ScaleAspectFill;
    };

    AsMade asMade_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> detailsLabel_;
    std::shared_ptr<platform::ActivityIndicatorView> loadingIndicator_;
    std::shared_ptr<platform::ImageView> thumbnail_;
    std::shared_ptr<platform::ImageView> selectedImage_;
    std::shared_ptr<platform::Label> counterLabel_;
    std::shared_ptr<platform::ImageView> rowBackground_;
    std::shared_ptr<platform::Button> infoButton_;
    std::function<void()> infoAction_;
    std::string dropboxPath_;
    bool disableSelection_ = false;
    bool folder_ = false;
    bool highlighted_ = false;
    Accessory accessoryKind_ = Accessory::Detail;
};

// The Box browser's row: a FileCell from its own interface file that also
// keeps the Box item's identifier.
class FileCellBox : public FileCell {
public:
    static constexpr const char* kBoxInterface = "FileCellBox";

    std::string className() const override { return "FileCellBox"; }
    static std::shared_ptr<FileCellBox> cellBoxFromNib();

    const std::string& boxModelID() const { return boxModelID_; }
    void setBoxModelID(std::string id) { boxModelID_ = std::move(id); }
    void prepareForReuse() override;

private:
    std::string boxModelID_;
};

}  // namespace lumora
