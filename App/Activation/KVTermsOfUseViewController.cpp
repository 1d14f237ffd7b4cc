#include "App/Activation/KVTermsOfUseViewController.h"

#include <algorithm>

#include "App/Activation/ActivationForm.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/Metrics.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Screens/ShellServices.h"
#include "App/Kit/Screens/UserDefaultKeys.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextMeasure.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Facade/KVLumoraService.h"

namespace lumora {

namespace {

constexpr double kTermsMargin = metrics::kListMargin;
constexpr double kTermsButtonHeight = metrics::kButtonHeight;
constexpr double kPrivacyHeight = 30;

}  // namespace

KVTermsOfUseViewController::KVTermsOfUseViewController(std::string interfaceName)
    : platform::ViewController(std::move(interfaceName)) {}

void KVTermsOfUseViewController::bindInterface(platform::InterfaceBindings& bindings) {
    // The legal-information page connects none of them, but its own two.
    bindings.bindOptionalOutlet("labelPrivacyTerms", &labelPrivacyTerms_);
    bindings.bindOptionalOutlet("textTermsDescription", &textTermsDescription_);
    bindings.bindOptionalOutlet("buttonAccept", &buttonAccept_);
    bindings.bindOptionalOutlet("buttonDeny", &buttonDeny_);
    bindings.bindOptionalOutlet("privacyButton", &privacyButton_);
    bindings.bindOptionalOutlet("privacyTermsLabel", &privacyTermsLabel_);
    bindings.bindOptionalOutlet("bigTextLabel", &bigTextLabel_);
    bindings.bindOptionalOutlet("legalScrollView", &legalScrollView_);
    bindings.bindOptionalOutlet("legalTextView", &legalTextView_);
    bindings.bindAction("denyClick", [this](platform::View&) { denyClick(); });
    bindings.bindAction("privacyClick", [this](platform::View&) { privacyClick(); });
}

void KVTermsOfUseViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    view()->setBackgroundColor(platform::Color::fromRgb(255, 255, 255));
    // Before the first acceptance there is no way back: accept or deny.
    if (platform::UserDefaults::standardUserDefaults().boolForKey(kTermsAcceptedKey)) {
        AppAdditions::setBackButton(*this, [this] { back(); });
    }
    navigationItem().hidesBackButton = true;
    if (isLegalInformation()) {
        setTitle(platform::localizedString("Legal information"));
        // What a drag moves up goes under the bar, never beyond the page
        // (a popover's bubble).
        if (legalScrollView_) legalScrollView_->setClipsToBounds(true);
        return;
    }
    setTitle(platform::localizedString("KV Terms of Use"));
    if (labelPrivacyTerms_) labelPrivacyTerms_->setText(platform::localizedString("KV privacy terms"));
    if (textTermsDescription_) {
        textTermsDescription_->setText(platform::formatString("%@", platform::localizedString("text2")));
    }
    if (buttonAccept_) {
        buttonAccept_->setTitleForState(platform::localizedString("Accept"), platform::ControlStateNormal);
        buttonAccept_->setAccessibilityLabel(platform::localizedString("Accept"));
        InterfaceHelper::configureBlueButton(*buttonAccept_);
    }
    if (buttonDeny_) {
        buttonDeny_->setTitleForState(platform::localizedString("Deny"), platform::ControlStateNormal);
        buttonDeny_->setAccessibilityLabel(platform::localizedString("Deny"));
        InterfaceHelper::configureGrayButton(*buttonDeny_);
    }
    if (privacyButton_) {
        const auto title = platform::localizedString("KV Online Privacy Statement");
        privacyButton_->setTitleForState(title, platform::ControlStateNormal);
        privacyButton_->setAccessibilityLabel(title);
    }
}

void KVTermsOfUseViewController::viewWillLayoutSubviews() {
    if (isLegalInformation()) return layOutLegalInformation();
    const auto bounds = view()->bounds();
    const double top = topLayoutGuideLength();
    const double width = std::max(0.0, bounds.width() - 2 * kTermsMargin);
    double y = top + kTermsMargin;
    if (labelPrivacyTerms_) {
        const auto size =
            platform::TextMeasure::sizeOfText(labelPrivacyTerms_->text(), labelPrivacyTerms_->fontSize(),
                                              width, 0, labelPrivacyTerms_->isBold());
        labelPrivacyTerms_->setFrame(platform::Rect::make(kTermsMargin, y, width, size.height));
        y += size.height + 8;
    }
    // From the bottom: the two buttons, then the privacy statement's link.
    const double buttonsY = bounds.maxY() - kTermsMargin - kTermsButtonHeight;
    const double half = (width - 10) / 2;
    if (buttonDeny_)
        buttonDeny_->setFrame(platform::Rect::make(kTermsMargin, buttonsY, half, kTermsButtonHeight));
    if (buttonAccept_) {
        buttonAccept_->setFrame(
            platform::Rect::make(bounds.width() - kTermsMargin - half, buttonsY, half, kTermsButtonHeight));
    }
    const double privacyY = buttonsY - 8 - kPrivacyHeight;
    if (privacyButton_) {
        // As wide as its title, centred.
        const auto& label = privacyButton_->titleLabel();
        const auto text = platform::TextMeasure::sizeOfText(label.text(), label.fontSize(), bounds.width(), 1,
                                                            label.isBold());
        const double w = std::min(text.width + 20, bounds.width());
        privacyButton_->setFrame(
            platform::Rect::make(bounds.width() / 2 - w / 2, privacyY, w, kPrivacyHeight));
    }
    if (textTermsDescription_) {
        textTermsDescription_->setFrame(
            platform::Rect::make(kTermsMargin, y, width, std::max(0.0, privacyY - 8 - y)));
    }
}

void KVTermsOfUseViewController::layOutLegalInformation() {
    if (!legalScrollView_ || !legalTextView_) return;
    // Below the bars, whatever the screen: the text whole, at its own
    // height, in a scroller that fills the rest of the view and moves under
    // a finger when the text is the longer.
    const auto bounds = view()->bounds();
    const double top = std::clamp(topLayoutGuideLength(), 0.0, bounds.height());
    const auto shown = platform::Rect::make(0, top, bounds.width(), bounds.height() - top);
    legalScrollView_->setFrame(shown);
    const double width = std::max(0.0, bounds.width() - 2 * kTermsMargin);
    const double height = legalTextView_->sizeThatFits({width, 0}).height;
    legalTextView_->setFrame(platform::Rect::make(kTermsMargin, kTermsMargin, width, height));
    const double content = height + 2 * kTermsMargin;
    legalScrollView_->setContentSize({bounds.width(), content});
    // A turn that leaves less text below the view than it showed keeps its
    // end at the bottom.
    const double furthest = std::max(0.0, content - shown.height());
    if (legalScrollView_->contentOffset().y > furthest) legalScrollView_->setContentOffset({0, furthest});
}

bool KVTermsOfUseViewController::shouldPerformSegueWithIdentifier(const std::string&, platform::View*) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setBool(kTermsAcceptedKey, true);
    defaults.synchronize();
    // With only the local printers to search there is nothing to choose
    // yet: the flow ends here, and the settings offer the cloud services.
    // With none, or with a cloud directory, the service selection follows.
    // Without a shell (the screen on its own) there is no flow to end.
    const auto directories = appService().GetDirectoriesForSearch();
    if (directories.size() == 1 && directories.front()->isWIFI()) {
        if (auto shell = shellServices()) shell->hideAuthenticationFlow();
        return false;
    }
    return true;
}

void KVTermsOfUseViewController::denyClick() {
    ActivationForm::showInformation(selfAs<platform::ViewController>(), selfAs<KVTermsOfUseViewController>(),
                                    "hint36");
}

void KVTermsOfUseViewController::privacyClick() {
    AppAdditions::openOutside(kPrivacyStatementUrl);
}

void KVTermsOfUseViewController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

}  // namespace lumora
