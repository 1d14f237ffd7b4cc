/*
 * Builds and restyles list rows whose labels come from an interface file. Loading binds the labels
 * to a temporary row, hands them to the real one and records the subject's original look. Later
 * calls change that look or add badge views, and a reset brings back the recorded state, so it has
 * to run before a row is filled again.
 */
#include "Email/Inbox/EmailListCell.h"

#include "Platform/UI/ImageView.h"
#include "Platform/UI/InterfaceLoader.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/ResizableImage.h"
#include "Platform/UI/ViewClassBuilder.h"

namespace lumora {

namespace {

constexpr platform::Color kLoadMoreColor = platform::Color::fromRgb(66, 95, 143);
constexpr double kLoadMoreFontSize = 16;
constexpr double kBadgeSide = 20;
constexpr double kCountLeft = 25;
constexpr double kCountWidth = 12;
constexpr double kCountHeight = 19;
constexpr double kCountFontSize = 10;

void registerEmailListCellClass() {
    // Asked before every load; the registry refuses the second registration.
    platform::ViewClassBuilder<EmailListCell>("EmailListCell", "TableViewCell")
        .registerIn(platform::ViewClassRegistry::shared());
}

}  // namespace

std::shared_ptr<EmailListCell> EmailListCell::cellFromNib() {
    platform::assertMainThread();
    registerEmailListCellClass();
    // Bound into a blank row first: a failed load must leave no row half made.
    const auto blank = std::make_shared<EmailListCell>();
    platform::InterfaceBindings bindings;
    bindings.bindOutlet("emailSubject", &blank->emailSubject_);
    bindings.bindOutlet("emailFrom", &blank->emailFrom_);
    bindings.bindOutlet("emailDate", &blank->emailDate_);
    auto loaded = platform::InterfaceLoader::loadNamed(kInterface, bindings);
    if (!loaded.ok() || !blank->emailSubject_ || !blank->emailFrom_ || !blank->emailDate_) return nullptr;
    for (const auto& object : loaded.objects) {
        auto cell = std::dynamic_pointer_cast<EmailListCell>(object);
        if (!cell) continue;
        // The loaded row receives the labels that were bound to the blank one; both share them
        // until the blank row goes at the end of this function.
        cell->emailSubject_ = blank->emailSubject_;
        cell->emailFrom_ = blank->emailFrom_;
        cell->emailDate_ = blank->emailDate_;
        // Read before anything restyles the subject, since reset() returns to exactly these
        // values.
        cell->subjectFontSize_ = cell->emailSubject_->fontSize();
        cell->subjectBold_ = cell->emailSubject_->isBold();
        cell->subjectColor_ = cell->emailSubject_->textColor();
        return cell;
    }
    return nullptr;
}

void EmailListCell::reset() {
    // Badges are created anew for each message, so the old ones must leave the view as well as the
    // list; clearing the list alone would leave them drawn.
    for (const auto& badge : badgeViews_) badge->removeFromSuperview();
    badgeViews_.clear();
    emailSubject_->setText("");
    emailSubject_->setFontSize(subjectFontSize_);
    emailSubject_->setBold(subjectBold_);
    emailSubject_->setTextColor(subjectColor_);
    emailFrom_->setText("");
    emailDate_->setText("");
}

void EmailListCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    reset();
}

void EmailListCell::showLoadMoreText(const std::string& text) {
    emailSubject_->setText(text);
    emailSubject_->setFontSize(kLoadMoreFontSize);
    emailSubject_->setBold(true);
    emailSubject_->setTextColor(kLoadMoreColor);
}

bool EmailListCell::addBadge(const std::string& image, int count, double left) {
    if (count < 1) return false;
    auto picture =
        std::make_shared<platform::ImageView>(platform::Rect::make(left, kBadgeTop, kBadgeSide, kBadgeSide));
    picture->setImage(platform::ResizableImage::named(image));
    auto label = std::make_shared<platform::Label>(
        platform::Rect::make(left + kCountLeft, kBadgeTop, kCountWidth, kCountHeight));
    label->setFontSize(kCountFontSize);
    label->setBackgroundColor(platform::Color{0, 0, 0, 0});
    label->setText(std::to_string(count));
    addSubview(picture);
    addSubview(label);
    // Both views are recorded, because reset() removes only what this list holds.
    badgeViews_.push_back(picture);
    badgeViews_.push_back(label);
    return true;
}

}  // namespace lumora
