#include "Destinations/Security/SecurityDetailsViewController.h"

#include <algorithm>

#include "App/Kit/AppAdditions.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/NavigationController.h"

namespace lumora {

namespace {

// What each level says: the picture, the heading and the explanation.
struct SecurityExplanation {
    const char* image = "";
    const char* title = "";
    const char* description = "";
};

constexpr std::int64_t kLevelTrustedBySystem = 2;
constexpr std::int64_t kLevelAcceptedByApplication = 1;

SecurityExplanation explanationOf(std::int64_t level) {
    if (level == kLevelTrustedBySystem) return {"icon_trust_big", "notification79", "notification83"};
    if (level == kLevelAcceptedByApplication) return {"icon_warning_big", "notification72", "notification81"};
    // Not evaluated, rejected, or a level this version does not know.
    return {"icon_warning_big", "notification72", "notification82"};
}

// The trust picture sits 7 points further left and 3 further down than the
// warning, and its heading 7 further left, so that the picture lines up
// with the text.
constexpr double kTrustedShiftX = -7;
constexpr double kTrustedImageShiftY = 3;

constexpr double kSecurityBottomMargin = 15;

}  // namespace

SecurityDetailsViewController::SecurityDetailsViewController(std::int64_t securityLevel)
    : platform::ViewController(kInterfaceName), secLevel_(securityLevel) {}

void SecurityDetailsViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("secImage", &secImage_);
    bindings.bindOutlet("securityTitleLabel", &securityTitleLabel_);
    bindings.bindOutlet("securityDescription", &securityDescription_);
}

void SecurityDetailsViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    setTitle(platform::localizedString("Security details"));
    AppAdditions::setBackButton(*this, [this] { back(); });

    const auto explanation = explanationOf(secLevel_);
    secImage_->setImageNamed(explanation.image);
    securityTitleLabel_->setText(platform::localizedString(explanation.title));
    securityDescription_->setText(platform::localizedString(explanation.description));
    securityDescription_->setFontSize(14);
    securityDescription_->setTextColor(platform::Color::fromRgb(90, 90, 90));

    if (secLevel_ == kLevelTrustedBySystem) {
        secImage_->setFrame(secImage_->frame().offsetBy(kTrustedShiftX, kTrustedImageShiftY));
        securityTitleLabel_->setFrame(securityTitleLabel_->frame().offsetBy(kTrustedShiftX, 0));
    }
    imageFrame_ = secImage_->frame();
    titleFrame_ = securityTitleLabel_->frame();
    descriptionFrame_ = securityDescription_->frame();
    designWidth_ = view()->bounds().width();
}

void SecurityDetailsViewController::viewWillLayoutSubviews() {
    const auto bounds = view()->bounds();
    const double top = topLayoutGuideLength();
    // The texts keep the right margin the file gives them at any width.
    const double extra = bounds.width() - designWidth_;
    const auto stretched = [&](platform::Rect r) {
        return platform::Rect::make(r.minX(), top + r.minY(), std::max(0.0, r.width() + extra), r.height());
    };
    secImage_->setFrame(imageFrame_.offsetBy(0, top));
    securityTitleLabel_->setFrame(stretched(titleFrame_));
    auto description = stretched(descriptionFrame_);
    description.size.height = std::max(0.0, bounds.maxY() - kSecurityBottomMargin - description.minY());
    securityDescription_->setFrame(description);
}

void SecurityDetailsViewController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

}  // namespace lumora
