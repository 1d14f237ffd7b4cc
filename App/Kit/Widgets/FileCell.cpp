/*
 * Builds file list rows from interface files and keeps their look in step with highlight,
 * selection, folder state and reuse. A row is loaded with its outlets bound into a temporary cell,
 * then takes those outlets over and records their original look in asMade_. prepareForReuse later
 * restores that look, so whatever else changes a row's outlets has to be undone there. The folder_
 * and disableSelection_ flags decide which visual changes apply. The file also picks an icon from
 * a file's name.
 */
#include "App/Kit/Widgets/FileCell.h"

#include <array>
#include <typeinfo>

#include "Platform/Foundation/AsciiText.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/UI/InterfaceLoader.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/ViewClassBuilder.h"

namespace lumora {

using platform::Color;
using platform::Rect;

namespace {

// Unused places in texts are null pointers, which readers have to skip.
struct IconRule {
    std::array<const char*, 6> texts;
    const char* image;
};

// Tested in this order; the first kind with a text in the name decides.
constexpr std::array<IconRule, 6> kIconRules = {{
    {{".doc", ".dot", ".rtf"}, "files_ico_doc_64_"},
    {{".ppt", ".pps", ".pot"}, "files_ico_ppt_64_"},
    {{".xls", ".xlt"}, "files_ico_xls_64_"},
    {{".png", ".jpg", ".jpe", ".bmp", ".gif", ".tif"}, "files_ico_image_64_"},
    {{".txt"}, "files_ico_txt_64_"},
    {{".pdf"}, "files_ico_pdf_64_"},
}};
constexpr const char* kGenericIcon = "icon_Email_other_64_";

constexpr const char* kInfoImage = "btn_file_info_";
constexpr const char* kInfoLabel = "Info";
constexpr double kInfoButtonSize = 44;
constexpr double kRowWidth = 320;

const Color kTextGrey = Color::fromRgb(60, 60, 60);
const Color kTextWhite = Color::fromRgb(255, 255, 255);
// Black at 0.1 and 0.15 over the picture.
constexpr Color kThumbnailShade{0, 0, 0, 26};
constexpr Color kThumbnailSelectedShade{0, 0, 0, 38};
const Color kCounterBlue = Color::fromRgb(43, 126, 156);

}  // namespace

// Looks for the text anywhere in the lowercased name, so "Report.DOCX" matches ".doc". When
// several kinds match, table order decides: "a.doc.pdf" gets the doc icon.
std::string fileTypeIconName(std::string_view fileName) {
    const auto name = platform::asciiLowercased(std::string(fileName));
    for (const auto& rule : kIconRules) {
        for (const char* text : rule.texts) {
            // The null test comes first because searching for a null pointer is undefined
            // behaviour.
            if (text != nullptr && name.find(text) != std::string::npos) return rule.image;
        }
    }
    return kGenericIcon;
}

void FileCell::registerInterfaceClasses() {
    // Asked before every load; the registry refuses a second registration.
    auto& registry = platform::ViewClassRegistry::shared();
    platform::ViewClassBuilder<FileCell>("FileCell", "TableViewCell").registerIn(registry);
    // FileCellBox names FileCell as its parent class, so FileCell is registered before it.
    platform::ViewClassBuilder<FileCellBox>("FileCellBox", "FileCell").registerIn(registry);
}

// Gives the bindings the addresses of the cell's members, so the cell must stay alive and in place
// until the load is over.
void FileCell::bindOutlets(platform::InterfaceBindings& bindings, FileCell& cell) {
    bindings.bindOutlet("titleLabel", &cell.titleLabel_);
    bindings.bindOutlet("detailsLabel", &cell.detailsLabel_);
    bindings.bindOutlet("loadingIndicator", &cell.loadingIndicator_);
    bindings.bindOutlet("thumbnail", &cell.thumbnail_);
    bindings.bindOutlet("selectedImage", &cell.selectedImage_);
}

// Copies the pointers, not the views, so both cells refer to the same loaded views. A new outlet
// has to be added here as well as in bindOutlets.
void FileCell::copyOutletsFrom(const FileCell& other) {
    titleLabel_ = other.titleLabel_;
    detailsLabel_ = other.detailsLabel_;
    loadingIndicator_ = other.loadingIndicator_;
    thumbnail_ = other.thumbnail_;
    selectedImage_ = other.selectedImage_;
}

// Runs once per loaded row, after copyOutletsFrom. It needs the outlets to be set and the row to
// be owned by a shared pointer, since weak_from_this is used below.
void FileCell::finishFromNib() {
    setReuseIdentifier(kReuseIdentifier);
    // The row's own background and check mark show the choice.
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    // Systems before 7.0 get the detail disclosure kind, 7.0 and later the plain detail kind.
    accessoryKind_ =
        platform::compareVersions(platform::DeviceState::current().profile.systemVersion, "7.0") < 0
            ? Accessory::DetailDisclosure
            : Accessory::Detail;
    infoButton_ = std::make_shared<platform::Button>(Rect::make(0, 0, kInfoButtonSize, kInfoButtonSize));
    infoButton_->setImageForState(platform::ResizableImage::named(kInfoImage), platform::ControlStateNormal);
    infoButton_->setAccessibilityLabel(kInfoLabel);
    // The row owns the button and the button owns this action, so a strong pointer here would form
    // a cycle and the row would never be freed.
    std::weak_ptr<platform::View> weak = weak_from_this();
    infoButton_->addAction(platform::ControlEventTouchUpInside, [weak](platform::Control&) {
        auto self = std::dynamic_pointer_cast<FileCell>(weak.lock());
        if (self && self->infoAction_) {
            // The copy keeps the callable alive while it runs, even if it replaces or clears
            // infoAction_, as prepareForReuse does.
            auto action = self->infoAction_;
            action();
        }
    });
    setAccessoryView(infoButton_);
    if (loadingIndicator_) loadingIndicator_->setHidesWhenStopped(true);
    if (thumbnail_) {
        thumbnail_->setContentMode(platform::ContentMode::ScaleAspectFill);
        thumbnail_->setClipsToBounds(true);
        // Recorded after the mode is set above, so reuse restores ScaleAspectFill and not the mode
        // from the interface file.
        asMade_.thumbnailBackground = thumbnail_->backgroundColor();
        asMade_.thumbnailMode = thumbnail_->contentMode();
    }
    if (titleLabel_) {
        asMade_.titleFrame = titleLabel_->frame();
        asMade_.titleColor = titleLabel_->textColor();
    }
    if (detailsLabel_) {
        asMade_.detailsFrame = detailsLabel_->frame();
        asMade_.detailsColor = detailsLabel_->textColor();
        asMade_.detailsHidden = detailsLabel_->isHidden();
    }
    // The recorded values are read again only in prepareForReuse, under the same null checks on
    // the outlets.
    if (selectedImage_) asMade_.selectedImageHidden = selectedImage_->isHidden();
}

// Main thread only. Returns the first loaded object whose type is exactly Cell, or null when the
// load fails or holds no such object.
template <class Cell>
std::shared_ptr<Cell> FileCell::rowFromNib(const char* interface) {
    platform::assertMainThread();
    registerInterfaceClasses();
    // Bound into a blank row first: a failed load leaves no row half made.
    Cell outlets;
    platform::InterfaceBindings bindings;
    bindOutlets(bindings, outlets);
    auto loaded = platform::InterfaceLoader::loadNamed(interface, bindings);
    if (!loaded.ok()) return nullptr;
    for (const auto& object : loaded.objects) {
        auto cell = std::dynamic_pointer_cast<Cell>(object);
        // The cast alone would accept a FileCellBox where a FileCell is wanted; the typeid test
        // demands the exact type.
        if (!cell || typeid(*cell) != typeid(Cell)) continue;
        cell->copyOutletsFrom(outlets);
        cell->finishFromNib();
        return cell;
    }
    return nullptr;
}

std::shared_ptr<FileCell> FileCell::cellFromNib() {
    return rowFromNib<FileCell>(kInterface);
}

std::shared_ptr<FileCellBox> FileCellBox::cellBoxFromNib() {
    return rowFromNib<FileCellBox>(kBoxInterface);
}

// The flag is stored even when selection is disabled, but the colours then stay as they are.
// Folders keep their thumbnail background and change only the text colour.
void FileCell::setHighlighted(bool on, bool /*animated*/) {
    highlighted_ = on;
    if (disableSelection_) return;
    if (!folder_ && thumbnail_) thumbnail_->setBackgroundColor(kThumbnailShade);
    const Color text = on ? kTextWhite : kTextGrey;
    if (titleLabel_) titleLabel_->setTextColor(text);
    if (detailsLabel_) detailsLabel_->setTextColor(text);
}

void FileCell::setSelected(bool on, bool animated) {
    // The base class is told first in every case, so the selected state stays right even where the
    // shade is not applied.
    TableViewCell::setSelected(on, animated);
    if (disableSelection_ || folder_) return;
    if (thumbnail_) thumbnail_->setBackgroundColor(on ? kThumbnailSelectedShade : kThumbnailShade);
}

// Creates the badge on first use, even for a count that hides it at once. Later calls reuse it
// until prepareForReuse removes it.
void FileCell::setSelectedCounter(int count) {
    if (!counterLabel_) {
        counterLabel_ =
            std::make_shared<platform::Label>(Rect::make(kCounterX, kCounterY, kCounterSize, kCounterSize));
        // A radius of half the side turns the square label into a circle.
        counterLabel_->setCornerRadius(kCounterSize / 2);
        counterLabel_->setClipsToBounds(true);
        counterLabel_->setBackgroundColor(kCounterBlue);
        counterLabel_->setBold(true);
        counterLabel_->setFontSize(13);
        counterLabel_->setTextColor(kTextWhite);
        counterLabel_->setTextAlignment(platform::TextAlignment::Center);
        addSubview(counterLabel_);
    }
    // Zero and negative counts hide the badge instead of showing a number.
    if (count < 1) {
        counterLabel_->setHidden(true);
        return;
    }
    counterLabel_->setHidden(false);
    counterLabel_->setText(std::to_string(count));
}

// A file row shows its details, with the title ten points higher than in a folder row. The title's
// height is kept; its position and width are fixed.
void FileCell::setForDropboxItem() {
    folder_ = false;
    if (detailsLabel_) detailsLabel_->setHidden(false);
    if (titleLabel_) {
        auto f = titleLabel_->frame();
        titleLabel_->setFrame(Rect::make(80, -10, 200, f.height()));
    }
}

// Sets folder_, which stops highlight and selection from shading the thumbnail and makes selectRow
// use the normal background. The details label is hidden.
void FileCell::setForDropboxDir() {
    folder_ = true;
    if (detailsLabel_) detailsLabel_->setHidden(true);
    if (titleLabel_) {
        auto f = titleLabel_->frame();
        titleLabel_->setFrame(Rect::make(80, 0, 200, f.height()));
    }
}

// Brings a used row back to the state finishFromNib left it in. State added to the row elsewhere
// must be reset here, or it shows up under the next file.
void FileCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    folder_ = false;
    highlighted_ = false;
    disableSelection_ = false;
    dropboxPath_.clear();
    // Cleared so that a tap on the reused row cannot run the previous file's action. The button
    // stays and reads infoAction_ afresh at each tap.
    infoAction_ = {};
    setAccessoryType(platform::TableViewCellAccessoryType::None);
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    if (thumbnail_) {
        thumbnail_->setImage({});
        // Undoes the shades set by setHighlighted and setSelected.
        thumbnail_->setBackgroundColor(asMade_.thumbnailBackground);
        thumbnail_->setContentMode(asMade_.thumbnailMode);
    }
    if (loadingIndicator_) loadingIndicator_->stopAnimating();
    if (selectedImage_) selectedImage_->setHidden(asMade_.selectedImageHidden);
    if (titleLabel_) {
        titleLabel_->setText("");
        // Undoes the frames set by setForDropboxItem and setForDropboxDir, which also change
        // whether the details label is hidden.
        titleLabel_->setFrame(asMade_.titleFrame);
        titleLabel_->setTextColor(asMade_.titleColor);
    }
    if (detailsLabel_) {
        detailsLabel_->setText("");
        detailsLabel_->setFrame(asMade_.detailsFrame);
        detailsLabel_->setTextColor(asMade_.detailsColor);
        detailsLabel_->setHidden(asMade_.detailsHidden);
    }
    // A fresh row has neither until the list asks for them.
    if (counterLabel_) counterLabel_->removeFromSuperview();
    // Resetting the pointer makes the next setSelectedCounter build a new badge.
    counterLabel_.reset();
    if (rowBackground_) rowBackground_->removeFromSuperview();
    rowBackground_.reset();
    if (infoButton_) {
        infoButton_->setHidden(false);
        infoButton_->setAccessibilityLabel(kInfoLabel);
    }
}

void FileCellBox::prepareForReuse() {
    FileCell::prepareForReuse();
    // The box identifier belongs to this class, so the base reset does not touch it.
    boxModelID_.clear();
}

// Draws the list's choice with the check mark and background; it does not call setSelected.
void FileCell::selectRow(bool chosen) {
    if (selectedImage_) selectedImage_->setHidden(!chosen);
    // The old background is taken out first, otherwise repeated calls would stack image views in
    // the row.
    if (rowBackground_) rowBackground_->removeFromSuperview();
    rowBackground_ = std::make_shared<platform::ImageView>(Rect::make(0, 0, kRowWidth, kRowHeight));
    // The condition reads as (chosen || folder_), so a folder has the normal background whether
    // chosen or not.
    rowBackground_->setImageNamed(chosen || folder_ ? "list_bkg_NORMAL_" : "list_bkg_UNSELECTED_");
    rowBackground_->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
    // Index 0 puts the background behind the row's other subviews, which would otherwise be
    // covered.
    insertSubviewAtIndex(rowBackground_, 0);
}

}  // namespace lumora
