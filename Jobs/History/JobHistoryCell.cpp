/*
 * Builds a job list row from its interface file and switches the row between its progress, button
 * and release states. A row should come from cellFromNib, because a directly constructed one has
 * no views bound and several methods use the spinner, icon or status bar without a check. Each
 * activate method first switches the other two groups off, so callers can change state in any
 * order. Highlight and selection share one rule for the background picture and finish by
 * repainting the status bar from the remembered colour.
 */
#include "Jobs/History/JobHistoryCell.h"

#include "Platform/UI/InterfaceLoader.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/ViewClassBuilder.h"

namespace lumora {

using platform::Color;

namespace {

// The same value that currentStatusColor_ starts with, so a row highlighted before any colour is
// chosen is repainted clear.
constexpr Color kStatusClear{0, 0, 0, 0};
constexpr Color kStatusBlue = Color::fromRgb(28, 117, 188);
constexpr Color kStatusGrey = Color::fromRgb(180, 180, 180);
constexpr Color kStatusOrange = Color::fromRgb(247, 148, 30);
constexpr Color kStatusRed = Color::fromRgb(153, 27, 30);
constexpr Color kStatusSalmon = Color::fromRgb(250, 200, 180);

void registerJobHistoryCellClass() {
    // Asked before every load; the registry refuses the second registration.
    platform::ViewClassBuilder<JobHistoryCell>("JobHistoryCell", "TableViewCell")
        .registerIn(platform::ViewClassRegistry::shared());
}

// Takes visibility, not hiddenness, and skips a view that was never bound. As a template it
// accepts labels, buttons and image views by their own pointer type.
template <class V>
void show(const std::shared_ptr<V>& view, bool on) {
    if (view) view->setHidden(!on);
}

}  // namespace

std::shared_ptr<JobHistoryCell> JobHistoryCell::cellFromNib() {
    platform::assertMainThread();
    // Must come before the load: the search below accepts only objects created as this class.
    registerJobHistoryCellClass();
    // Bound into a blank row first: a failed load must leave no row half made.
    const auto blank = std::make_shared<JobHistoryCell>();
    // The bindings hold the addresses of this blank row's members, so it has to stay alive until
    // the load has filled them.
    JobHistoryCell& o = *blank;
    platform::InterfaceBindings bindings;
    bindings.bindOutlet("printerName", &o.printerName_);
    bindings.bindOutlet("printerDescription", &o.printerDescription_);
    bindings.bindOutlet("fileList", &o.fileList_);
    bindings.bindOutlet("jobExpiredLabel", &o.jobExpiredLabel_);
    bindings.bindOutlet("statusColorView", &o.statusColorView_);
    bindings.bindOutlet("statusLabel", &o.statusLabel_);
    bindings.bindOutlet("progressView", &o.progressView_);
    bindings.bindOutlet("progressBarInfinite", &o.progressBarInfinite_);
    bindings.bindOutlet("button", &o.button_);
    bindings.bindOutlet("checkoutButton", &o.checkoutButton_);
    bindings.bindOutlet("jobDescription", &o.jobDescription_);
    bindings.bindOutlet("uploadingView", &o.uploadingView_);
    bindings.bindOutlet("iconView", &o.iconView_);
    bindings.bindOutlet("activView", &o.activView_);
    bindings.bindOutlet("releaseIconBackgroundButton", &o.releaseIconBackgroundButton_);
    bindings.bindOutlet("releaseIconImageView", &o.releaseIconImageView_);
    bindings.bindOutlet("releaseLabel", &o.releaseLabel_);
    bindings.bindOutlet("expirationLabel", &o.expirationLabel_);
    bindings.bindOutlet("expirationDateLabel", &o.expirationDateLabel_);
    bindings.bindOutlet("backgroundNormal", &o.backgroundNormal_);
    bindings.bindOutlet("backgroundSelected", &o.backgroundSelected_);
    bindings.bindOutlet("disclosureMark", &o.disclosureMark_);
    auto loaded = platform::InterfaceLoader::loadNamed(kInterface, bindings);
    if (!loaded.ok()) return nullptr;
    // The first row of this class wins and other top-level objects are passed over. A new outlet
    // needs both a binding above and a copy here, or the returned row's pointer stays null.
    for (const auto& object : loaded.objects) {
        auto cell = std::dynamic_pointer_cast<JobHistoryCell>(object);
        if (!cell) continue;
        cell->printerName_ = o.printerName_;
        cell->printerDescription_ = o.printerDescription_;
        cell->fileList_ = o.fileList_;
        cell->jobExpiredLabel_ = o.jobExpiredLabel_;
        cell->statusColorView_ = o.statusColorView_;
        cell->statusLabel_ = o.statusLabel_;
        cell->progressView_ = o.progressView_;
        cell->progressBarInfinite_ = o.progressBarInfinite_;
        cell->button_ = o.button_;
        cell->checkoutButton_ = o.checkoutButton_;
        cell->jobDescription_ = o.jobDescription_;
        cell->uploadingView_ = o.uploadingView_;
        cell->iconView_ = o.iconView_;
        cell->activView_ = o.activView_;
        cell->releaseIconBackgroundButton_ = o.releaseIconBackgroundButton_;
        cell->releaseIconImageView_ = o.releaseIconImageView_;
        cell->releaseLabel_ = o.releaseLabel_;
        cell->expirationLabel_ = o.expirationLabel_;
        cell->expirationDateLabel_ = o.expirationDateLabel_;
        cell->backgroundNormal_ = o.backgroundNormal_;
        cell->backgroundSelected_ = o.backgroundSelected_;
        cell->disclosureMark_ = o.disclosureMark_;
        // Lets stopAnimating alone take the spinner off the screen; deactivateProgress and
        // changeImage rely on it.
        cell->activView_->setHidesWhenStopped(true);
        cell->checkoutButton_->titleLabel().setBold(true);
        // The row's own pictures show the selection.
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        return cell;
    }
    return nullptr;
}

// The spinner stands in for the icon while progress shows, so the icon is hidden here and returned
// by deactivateProgress.
void JobHistoryCell::activateProgress() {
    deactivateButton();
    deactivateRelease();
    activView_->startAnimating();
    show(iconView_, false);
    show(progressView_, true);
}

void JobHistoryCell::deactivateProgress() {
    activView_->stopAnimating();
    show(iconView_, true);
    show(progressView_, false);
}

// Going through deactivateProgress also brings the icon back, so a row that leaves the spinner has
// its picture again.
void JobHistoryCell::activateButton() {
    deactivateProgress();
    deactivateRelease();
    show(button_, true);
    show(jobDescription_, true);
}

void JobHistoryCell::deactivateButton() {
    show(button_, false);
    show(jobDescription_, false);
}

// The status text gives way to the release and expiration labels.
void JobHistoryCell::activateRelease() {
    deactivateProgress();
    deactivateButton();
    show(releaseIconBackgroundButton_, true);
    show(releaseLabel_, true);
    show(expirationLabel_, true);
    show(statusLabel_, false);
}

void JobHistoryCell::deactivateRelease() {
    show(releaseIconBackgroundButton_, false);
    show(releaseLabel_, false);
}

// Affects only the icon and spinner; a visible progress bar stays visible.
void JobHistoryCell::changeImage(platform::ResizableImage image) {
    show(iconView_, true);
    activView_->stopAnimating();
    iconView_->setImage(std::move(image));
}

// Remembers the colour before painting, which is what lets the highlight and selection methods
// restore it later.
void JobHistoryCell::paintStatusColor(Color color) {
    currentStatusColor_ = color;
    statusColorView_->setBackgroundColor(color);
}

void JobHistoryCell::statusColorClear() {
    paintStatusColor(kStatusClear);
}
void JobHistoryCell::statusColorBlue() {
    paintStatusColor(kStatusBlue);
}
void JobHistoryCell::statusColorGrey() {
    paintStatusColor(kStatusGrey);
}
void JobHistoryCell::statusColorOrange() {
    paintStatusColor(kStatusOrange);
}
void JobHistoryCell::statusColorRed() {
    paintStatusColor(kStatusRed);
}
void JobHistoryCell::statusColorSalmon() {
    paintStatusColor(kStatusSalmon);
}

// The selected picture shows while either flag holds: ending a highlight on a selected row gives
// false || true, so the picture stays.
void JobHistoryCell::setHighlighted(bool on, bool /*animated*/) {
    highlighted_ = on;
    show(backgroundSelected_, on || isSelected());
    show(backgroundNormal_, !(on || isSelected()));
    paintStatusColor(currentStatusColor_);
}

// The base class stores the selection first, so a later setHighlighted reads the new value from
// isSelected().
void JobHistoryCell::setSelected(bool on, bool animated) {
    TableViewCell::setSelected(on, animated);
    show(backgroundSelected_, on || highlighted_);
    show(backgroundNormal_, !(on || highlighted_));
    paintStatusColor(currentStatusColor_);
}

void JobHistoryCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    // Cleared before setSelected, which combines both flags: false || false brings back the normal
    // background, whereas a leftover highlight would keep the selected one.
    highlighted_ = false;
    setSelected(false);
}

// The mark is the one outlet without a getter, so callers can turn it on only through here.
void JobHistoryCell::showDisclosureIndicator() {
    setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    show(disclosureMark_, true);
}

}  // namespace lumora
