#pragma once

#include <memory>
#include <string>

#include "Platform/Graphics/Color.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/TableViewCell.h"

namespace lumora {

// One row of the job list: the printer or place with a second line, the
// job's state as an icon (or a spinner), a text and a coloured bar at the
// left edge, and by state the file count, the upload bar with its text,
// the retry button, the release block with its validity, or the checkout
// button. Laid out by its interface file; the list fills it (every build
// starts from reset(), so a reused row keeps nothing of its last job).
//
// The helpers below switch groups of views on and off together, so that a
// state never shows a piece of another (the spinner with the retry button,
// the release block with the upload bar). Main thread only.
class JobHistoryCell : public platform::TableViewCell {
public:
    static constexpr const char* kInterface = "JobHistoryCell";
    // The reuse identifier of every row that does not upload.
    static constexpr const char* kSharedIdentifier = "JobHistory";

    explicit JobHistoryCell(std::string reuseIdentifier = kSharedIdentifier)
        : TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}
    std::string className() const override { return "JobHistoryCell"; }

    // A row from the interface file (its first JobHistoryCell, outlets
    // bound, spinner hidden when stopped), or nothing when the file does
    // not load or holds none.
    static std::shared_ptr<JobHistoryCell> cellFromNib();

    // The state groups.
    void activateProgress();
    void deactivateProgress();
    void activateButton();
    void deactivateButton();
    void activateRelease();
    void deactivateRelease();
    // Shows the icon with the image and stops the spinner.
    void changeImage(platform::ResizableImage image);

    // The status bar's colours; each is kept as the current one.
    void statusColorClear();
    void statusColorBlue();
    void statusColorGrey();
    void statusColorOrange();
    void statusColorRed();
    void statusColorSalmon();
    platform::Color currentStatusColor() const { return currentStatusColor_; }

    // The table's highlight and selection must not paint over the status
    // bar: it is painted with the current colour again after each.
    void setHighlighted(bool on, bool animated = false);
    void setSelected(bool on, bool animated = false) override;
    void prepareForReuse() override;

    // The disclosure indicator as the accessory, drawn over the row's
    // pictures (the screen layer draws a row's own mark beneath them).
    void showDisclosureIndicator();

    const std::shared_ptr<platform::Label>& printerName() const { return printerName_; }
    const std::shared_ptr<platform::Label>& printerDescription() const { return printerDescription_; }
    const std::shared_ptr<platform::Label>& fileList() const { return fileList_; }
    const std::shared_ptr<platform::Label>& jobExpiredLabel() const { return jobExpiredLabel_; }
    const std::shared_ptr<platform::View>& statusColorView() const { return statusColorView_; }
    const std::shared_ptr<platform::Label>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<platform::ProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<platform::ImageView>& progressBarInfinite() const { return progressBarInfinite_; }
    const std::shared_ptr<platform::Button>& button() const { return button_; }
    const std::shared_ptr<platform::Button>& checkoutButton() const { return checkoutButton_; }
    const std::shared_ptr<platform::Label>& jobDescription() const { return jobDescription_; }
    const std::shared_ptr<platform::View>& uploadingView() const { return uploadingView_; }
    const std::shared_ptr<platform::ImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<platform::ActivityIndicatorView>& activView() const { return activView_; }
    const std::shared_ptr<platform::Button>& releaseIconBackgroundButton() const {
        return releaseIconBackgroundButton_;
    }
    const std::shared_ptr<platform::ImageView>& releaseIconImageView() const { return releaseIconImageView_; }
    const std::shared_ptr<platform::Label>& releaseLabel() const { return releaseLabel_; }
    const std::shared_ptr<platform::Label>& expirationLabel() const { return expirationLabel_; }
    const std::shared_ptr<platform::Label>& expirationDateLabel() const { return expirationDateLabel_; }
    const std::shared_ptr<platform::ImageView>& backgroundNormal() const { return backgroundNormal_; }
    const std::shared_ptr<platform::ImageView>& backgroundSelected() const { return backgroundSelected_; }

protected:
    std::string defaultAccessibilityLabel() const override {
        return printerName_ ? printerName_->text() : std::string();
    }

private:
    void paintStatusColor(platform::Color color);

    std::shared_ptr<platform::Label> printerName_;
    std::shared_ptr<platform::Label> printerDescription_;
    std::shared_ptr<platform::Label> fileList_;
    std::shared_ptr<platform::Label> jobExpiredLabel_;
    std::shared_ptr<platform::View> statusColorView_;
    std::shared_ptr<platform::Label> statusLabel_;
    std::shared_ptr<platform::ProgressView> progressView_;
    std::shared_ptr<platform::ImageView> progressBarInfinite_;
    std::shared_ptr<platform::Button> button_;
    std::shared_ptr<platform::Button> checkoutButton_;
    std::shared_ptr<platform::Label> jobDescription_;
    std::shared_ptr<platform::View> uploadingView_;
    std::shared_ptr<platform::ImageView> iconView_;
    std::shared_ptr<platform::ActivityIndicatorView> activView_;
    std::shared_ptr<platform::Button> releaseIconBackgroundButton_;
    std::shared_ptr<platform::ImageView> releaseIconImageView_;
    std::shared_ptr<platform::Label> releaseLabel_;
    std::shared_ptr<platform::Label> expirationLabel_;
    std::shared_ptr<platform::Label> expirationDateLabel_;
    std::shared_ptr<platform::ImageView> backgroundNormal_;
    std::shared_ptr<platform::ImageView> backgroundSelected_;
    std::shared_ptr<platform::ImageView> disclosureMark_;
    platform::Color currentStatusColor_{0, 0, 0, 0};
    bool highlighted_ = false;
};

}  // namespace lumora
