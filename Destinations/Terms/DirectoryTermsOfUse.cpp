#include "Destinations/Terms/DirectoryTermsOfUse.h"

#include <algorithm>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/Metrics.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Net/Url.h"
#include "Platform/UI/TextMeasure.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/Disclaimer.h"
#include "Services/DataModel/LMManagedObjectContext.h"

namespace lumora {

namespace {

constexpr double kTermsLinkHeight = 30;

// A value the directory sent empty is no value: an empty title would blank
// the heading, an empty link would be an invisible button.
bool hasTermText(const std::optional<std::string>& value) {
    return value && !value->empty();
}

// Only web addresses leave the application: a disclaimer comes from a
// directory, and a "javascript:", "file:" or "tel:" link, or text that is no
// address at all, must not open anything.
bool isWebAddress(const std::optional<platform::Url>& url) {
    return url && (url->scheme() == "http" || url->scheme() == "https");
}

}  // namespace

DirectoryTermsOfUse::DirectoryTermsOfUse(std::vector<std::shared_ptr<Disclaimer>> disclaimers)
    : platform::ViewController(kInterfaceName), disclaimersArray_(std::move(disclaimers)) {
    std::erase(disclaimersArray_, nullptr);
    // The store hands a directory's disclaimers out in no promised order;
    // the synchronisation inserts them in the order the directory lists
    // them, and row keys grow with every insert, so the keys give that order.
    std::stable_sort(disclaimersArray_.begin(), disclaimersArray_.end(),
                     [](const auto& a, const auto& b) { return a->objectId().key < b->objectId().key; });
}

void DirectoryTermsOfUse::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("titleLabel", &titleLabel_);
    bindings.bindOutlet("textView", &textView_);
    bindings.bindOutlet("linkButton", &linkButton_);
    bindings.bindOutlet("acceptButton", &acceptButton_);
    bindings.bindOutlet("denyButton", &denyButton_);
    bindings.bindAction("acceptClick", [this](platform::View&) { acceptClick(); });
    bindings.bindAction("denyClick", [this](platform::View&) { denyClick(); });
    bindings.bindAction("linkClick", [this](platform::View&) { linkClick(); });
}

void DirectoryTermsOfUse::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    // The heading a disclaimer without a title leaves in place.
    titleLabel_->setText(platform::localizedString("Terms of use"));
    if (!disclaimersArray_.empty()) renderDisclaimer(disclaimersArray_.front());
    acceptButton_->setTitleForState(platform::localizedString("Accept"), platform::ControlStateNormal);
    InterfaceHelper::configureBlueButton(*acceptButton_);
    denyButton_->setTitleForState(platform::localizedString("Deny"), platform::ControlStateNormal);
    InterfaceHelper::configureGrayButton(*denyButton_);
}

void DirectoryTermsOfUse::viewWillLayoutSubviews() {
    // One layout for a phone's whole screen and a tablet's form sheet: the
    // heading on top, the answers at the bottom, the link (when there is
    // one) above them and the text in all that is left.
    const auto bounds = view()->bounds();
    const double margin = metrics::kListMargin;
    const double width = std::max(0.0, bounds.width() - 2 * margin);
    double y = topLayoutGuideLength() + margin;
    const auto heading =
        platform::TextMeasure::sizeOfText(titleLabel_->text(), titleLabel_->fontSize(), width,
                                          titleLabel_->numberOfLines(), titleLabel_->isBold());
    titleLabel_->setFrame(platform::Rect::make(margin, y, width, heading.height));
    y += heading.height + metrics::kGap;

    const double buttonsY = bounds.maxY() - margin - metrics::kButtonHeight;
    const double half = std::max(0.0, (width - metrics::kGap) / 2);
    denyButton_->setFrame(platform::Rect::make(margin, buttonsY, half, metrics::kButtonHeight));
    acceptButton_->setFrame(
        platform::Rect::make(bounds.width() - margin - half, buttonsY, half, metrics::kButtonHeight));

    double bottom = buttonsY - metrics::kGap;
    if (!linkButton_->isHidden()) {
        bottom -= kTermsLinkHeight;
        linkButton_->setFrame(platform::Rect::make(margin, bottom, width, kTermsLinkHeight));
        bottom -= metrics::kGap;
    }
    // The text view keeps its text a little way in: its text lines up with
    // the heading.
    const double inset = platform::TextView::kHorizontalPadding;
    textView_->setFrame(
        platform::Rect::make(margin - inset, y, width + 2 * inset, std::max(0.0, bottom - y)));
}

void DirectoryTermsOfUse::renderDisclaimer(const std::shared_ptr<Disclaimer>& disclaimer) {
    current_ = disclaimer;
    // Before the view loads there is nothing to show it in.
    if (!isViewLoaded()) return;
    textView_->setText(disclaimer->Text().value_or(""));
    if (const auto title = disclaimer->Title(); hasTermText(title)) titleLabel_->setText(*title);
    const auto linkText = disclaimer->LinkText();
    const bool hasLink = hasTermText(disclaimer->LinkUrl()) && hasTermText(linkText);
    if (hasLink) linkButton_->setTitleForState(*linkText, platform::ControlStateNormal);
    linkButton_->setHidden(!hasLink);
    // The heading's height and the link decide where the text goes.
    view()->setNeedsLayout();
}

void DirectoryTermsOfUse::acceptClick() {
    if (answered_) return;
    if (!disclaimersArray_.empty()) {
        // The agreement is stored at once, in the main data context, so that
        // a later denial or a lost job does not ask for it again.
        const auto& shown = disclaimersArray_.front();
        if (auto context = DataModelService::sharedDataModelService().managedObjectContext()) {
            if (auto stored = context->objectWithId<Disclaimer>(shown->objectId())) {
                stored->setUserAgrees(true);
                context->saveOrLog("terms of use agreement");
                context->processPendingChanges();
            }
        }
        disclaimersArray_.erase(disclaimersArray_.begin());
    }
    if (!disclaimersArray_.empty()) {
        renderDisclaimer(disclaimersArray_.front());
        return;
    }
    answer(&DirectoryTermsOfUseDelegate::userAcceptsLicense);
}

void DirectoryTermsOfUse::denyClick() {
    if (answered_) return;
    answer(&DirectoryTermsOfUseDelegate::userDeniesLicense);
}

void DirectoryTermsOfUse::linkClick() {
    if (!current_) return;
    const auto link = current_->LinkUrl();
    if (!hasTermText(link)) return;
    const auto url = platform::Url::parse(*link);
    if (!isWebAddress(url)) return;
    AppAdditions::openOutside(url->text());
}

void DirectoryTermsOfUse::answer(void (DirectoryTermsOfUseDelegate::*what)()) {
    answered_ = true;
    // The delegate usually dismisses this screen and lets it go.
    const auto keep = weak_from_this().lock();
    if (auto delegate = delegate_.lock()) ((*delegate).*what)();
}

}  // namespace lumora
