#pragma once

#include <memory>
#include <string>

#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableViewCell.h"

namespace lumora {

// The cells that interface files and lists of the shell name. Cells made
// from an interface file ("cellFromNib") take the outlets the file connects
// and come back empty (nullptr) when the file fails to load or holds no
// cell of the class. Interface files name these classes only after
// registerTableCellClasses() (the cellFromNib operations call it).
void registerTableCellClasses();

// A section header with a small icon over a background and a spinner.
class HeaderIconSmallCell : public platform::TableViewCell {
public:
    static constexpr const char* kInterface = "HeaderIconSmallCell";
    HeaderIconSmallCell() = default;
    std::string className() const override { return "HeaderIconSmallCell"; }

    static std::shared_ptr<HeaderIconSmallCell> cellFromNib();

    // The file's own text label (it stands in for the cell's built-in one).
    std::shared_ptr<platform::Label> textLabel() const { return textLabel_; }
    std::shared_ptr<platform::ImageView> icon() const { return icon_; }
    std::shared_ptr<platform::ImageView> backgroundIcon() const { return backgroundIcon_; }
    std::shared_ptr<platform::ActivityIndicatorView> activiyView() const { return activiyView_; }

protected:
    std::string defaultAccessibilityLabel() const override {
        return textLabel_ ? textLabel_->text() : std::string();
    }

private:
    std::shared_ptr<platform::Label> textLabel_;
    std::shared_ptr<platform::ImageView> icon_;
    std::shared_ptr<platform::ImageView> backgroundIcon_;
    std::shared_ptr<platform::ActivityIndicatorView> activiyView_;
};

// A section header with a large printer icon.
class HeaderIconBigCell : public platform::TableViewCell {
public:
    static constexpr const char* kInterface = "HeaderIconBigCell";
    static constexpr const char* kIdentifier = "HeaderIconBig";
    HeaderIconBigCell() : TableViewCell(platform::TableViewCellStyle::Default, kIdentifier) {}
    std::string className() const override { return "HeaderIconBigCell"; }

    static std::shared_ptr<HeaderIconBigCell> cellFromNib();

    std::shared_ptr<platform::Label> textLabel() const { return textLabel_; }
    std::shared_ptr<platform::ImageView> printerIcon() const { return printerIcon_; }

protected:
    std::string defaultAccessibilityLabel() const override {
        return textLabel_ ? textLabel_->text() : std::string();
    }

private:
    std::shared_ptr<platform::Label> textLabel_;
    std::shared_ptr<platform::ImageView> printerIcon_;
};

// A plain row over the sections' gradient.
class PlainCell : public platform::TableViewCell {
public:
    static constexpr const char* kIdentifier = "Plain";
    static constexpr const char* kGradientImage = "sections_bkg_gradiente_";
    PlainCell()
        : TableViewCell(platform::TableViewCellStyle::Default, kIdentifier), identifier_(kIdentifier) {}
    std::string className() const override { return "PlainCell"; }

    // A new cell with the gradient image in its natural size at (10, 0).
    static std::shared_ptr<PlainCell> cell();
    const std::string& identifier() const { return identifier_; }

private:
    std::string identifier_;
};

// A section row with a detail text.
class SectionDetailTextCell : public platform::TableViewCell {
public:
    static constexpr const char* kInterface = "SectionDetailTextCell";
    static constexpr const char* kIdentifier = "SectionDetailText";
    SectionDetailTextCell()
        : TableViewCell(platform::TableViewCellStyle::Value1, kIdentifier), identifier_(kIdentifier) {}
    std::string className() const override { return "SectionDetailTextCell"; }

    // As PlainCell::cell.
    static std::shared_ptr<SectionDetailTextCell> cell();
    static std::shared_ptr<SectionDetailTextCell> cellFromNib();
    const std::string& identifier() const { return identifier_; }

private:
    std::string identifier_;
};

}  // namespace lumora
