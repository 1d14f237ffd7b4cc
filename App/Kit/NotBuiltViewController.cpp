/*
 * Builds a placeholder screen with a centred message, an optional button and a list of the content
 * handed over for printing. makeNotBuiltScreen looks up the wording for a screen name, and the
 * constructor uses it for both the title and the message. loadView makes the views, viewWillAppear
 * refills the received text from whatever has been handed over by then, and viewWillLayoutSubviews
 * stacks the visible parts from top to bottom. A continue action has to be set before loadView
 * runs, because the button is made only there.
 */
#include "App/Kit/NotBuiltViewController.h"

#include <algorithm>
#include <map>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/Metrics.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextMeasure.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Sources/Model/LMFileManager.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {

namespace {

constexpr double kMessageFontSize = 17;
constexpr double kSideMargin = metrics::kScreenMargin;
constexpr double kReceivedFontSize = 13;

// The feature behind each screen, as the user reads it.
const std::map<std::string, std::string>& featureNames() {
    // Built once, at the first call, so the returned reference stays valid. Keys are matched
    // exactly, letter case included. Each value has to read both as a title and as the start of a
    // sentence: "Printing pictures" becomes "Printing pictures is not built yet."
    static const std::map<std::string, std::string> names = {
        {"EmailPluginChooseProviderViewController", "Printing e-mail"},
        {"EmailPluginListProviderViewController", "Printing e-mail"},
        {"EmailPluginMessagePartsViewController", "The message parts"},
        {"ChoosePicturePluginViewController", "Printing pictures"},
        {"iTunesSharedPluginViewController", "Printing shared files"},
        {"iTunesSharedPluginPreviewView", "The file preview"},
        {"WebPluginViewController", "Printing web pages"},
        {"DropboxPluginViewController", "Printing from Dropbox"},
        {"BoxPluginViewController", "Printing from Box"},
        {"DummyPluginViewController", "This content source"},
        {"JobHistoryDetailViewController", "The printout details"},
        {"SelectPrinterViewController", "Choosing a printer"},
        {"ServiceDetailsViewController", "The printer details"},
        {"EnterpriseServicesViewController", "The enterprise printers list"},
        {"MapSearchResultViewController", "The map of printers"},
        {"SearchResultsViewController", "The search results"},
        {"VerifyHostnameEnterpriseViewController", "The enterprise server screen"},
        {"KVACAuthorizationViewController", "Signing in to the access-control server"},
    };
    return names;
}

}  // namespace

NotBuiltViewController::NotBuiltViewController(std::string screenName, std::string feature)
    : screenName_(std::move(screenName)), feature_(std::move(feature)) {
    // Reads the member, because the parameter of the same meaning has already been moved from.
    setTitle(feature_);
}

// The label and the height measurement in the layout both take their text from here, so the two
// cannot differ.
std::string NotBuiltViewController::message() const {
    return feature_ + " is not built yet.";
}

// Takes effect only before the view is loaded; a later call changes the stored title and action
// but not a button already made.
void NotBuiltViewController::setContinueAction(std::string title, std::function<void()> action) {
    continueTitle_ = std::move(title);
    continueAction_ = std::move(action);
}

void NotBuiltViewController::loadView() {
    auto root = std::make_shared<platform::View>();
    root->setFrame(platform::Rect::make(0, 0, 320, 416));
    root->setBackgroundColor(InterfaceHelper::lightBackgroundGrayColor());
    messageLabel_ = std::make_shared<platform::Label>();
    messageLabel_->setText(message());
    messageLabel_->setFontSize(kMessageFontSize);
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setTextAlignment(platform::TextAlignment::Center);
    messageLabel_->setTextColor(InterfaceHelper::mediumGrayColor());
    root->addSubview(messageLabel_);
    receivedLabel_ = std::make_shared<platform::Label>();
    receivedLabel_->setFontSize(kReceivedFontSize);
    receivedLabel_->setNumberOfLines(0);
    receivedLabel_->setTextAlignment(platform::TextAlignment::Center);
    receivedLabel_->setTextColor(InterfaceHelper::mediumGrayColor());
    // Hidden until viewWillAppear finds something to show, so the layout leaves it without a frame
    // meanwhile.
    receivedLabel_->setHidden(true);
    root->addSubview(receivedLabel_);
    if (continueAction_) {
        continueButton_ = std::make_shared<platform::Button>();
        continueButton_->setTitleForState(continueTitle_, platform::ControlStateNormal);
        InterfaceHelper::configureBlueButton(*continueButton_);
        // The button gets its own copy of the action, so the closure needs no pointer to this
        // screen.
        auto action = continueAction_;
        continueButton_->addAction(platform::ControlEventTouchUpInside,
                                   [action](platform::Control&) { action(); });
        root->addSubview(continueButton_);
    }
    setView(root);
}

std::string NotBuiltViewController::receivedText() const {
    std::string text;
    // Which destination was chosen, so that a person walking the road sees
    // the choice arrive.
    if (auto name = service_ ? service_->Name() : std::nullopt) text = "Printer: " + *name + "\n";
    // A directory's name replaces the printer's line rather than joining it, so at most one
    // destination is named.
    if (auto name = directory_ ? directory_->Name() : std::nullopt) text = "Provider: " + *name + "\n";
    // The destination line ends in a break meant for the list below it. Without items that break
    // is cut off: "Printer: Lobby\n" becomes "Printer: Lobby". With neither a name nor items the
    // result is empty, which keeps the label hidden.
    if (pendingItems_.empty()) return text.empty() ? text : text.substr(0, text.size() - 1);
    text += "Received " + std::to_string(pendingItems_.size()) + " to print:";
    for (const auto& item : pendingItems_) {
        if (!item) continue;
        const auto bytes = static_cast<long long>(LMFileManager::getSizeOfFileInSecureStorage(item->url()));
        text += "\n" + item->fileName() + " (" + std::to_string(bytes) + " bytes)";
    }
    return text;
}

void NotBuiltViewController::viewWillAppear(bool animated) {
    PluginViewController::viewWillAppear(animated);
    // Until the printer selection is built, the screen that stands for it
    // shows what it was handed.
    if (receivedLabel_) {
        // Composed anew at each appearance, so content handed over after the view was loaded, or
        // changed while the screen was covered, still shows.
        receivedLabel_->setText(receivedText());
        receivedLabel_->setHidden(receivedLabel_->text().empty());
    }
    // At the root of a split view's master pane there is no screen to go
    // back to in that pane: the button leaves the source for the dashboard.
    auto nav = navigationController();
    // The cast gives null both when the navigation controller has no parent and when the parent is
    // no split view, so one test covers both.
    auto* split =
        nav ? dynamic_cast<platform::SplitViewController*>(nav->parentViewController().get()) : nullptr;
    // All conditions must hold: the detail pane, a screen pushed above the root and a screen that
    // already has a left button keep what they have.
    if (split && split->masterViewController() == nav && nav->viewControllers().front().get() == this &&
        !navigationItem().leftBarButtonItem) {
        AppAdditions::setBackButton(*this, [this] { AppAdditions::backForce(*this); });
    }
}

// For a view of 320 by 416 with no top inset and a message 20 high, the width is 320 - 40 = 280
// and the top is 416 / 3 - 10, about 128.7. The button then starts 30 below the message, at about
// 178.7, and the received text 20 below the button, at about 242.7.
void NotBuiltViewController::viewWillLayoutSubviews() {
    if (!messageLabel_) return;
    auto bounds = view()->bounds();
    const double inset = topLayoutGuideLength();
    bounds.origin.y = inset;
    bounds.size.height -= inset;
    // A view narrower than both margins together gives 0 instead of a negative width.
    const double width = std::max(0.0, bounds.width() - 2 * kSideMargin);
    const auto size = platform::TextMeasure::sizeOfText(message(), kMessageFontSize, width);
    // Centres the message on the upper third of the space under the bar; a tall message is held at
    // least one margin below the bar.
    const double top = inset + std::max(kSideMargin, bounds.height() / 3 - size.height / 2);
    messageLabel_->setFrame(platform::Rect::make(kSideMargin, top, width, size.height));
    // Tracks the lower edge of the last part placed, so the received text moves up when there is
    // no button.
    double below = top + size.height;
    if (continueButton_) {
        const double buttonWidth = std::min(width, 280.0);
        continueButton_->setFrame(
            platform::Rect::make((bounds.width() - buttonWidth) / 2, below + 30, buttonWidth, 44));
        below += 30 + 44;
    }
    if (receivedLabel_ && !receivedLabel_->isHidden()) {
        const auto listed =
            platform::TextMeasure::sizeOfText(receivedLabel_->text(), kReceivedFontSize, width);
        receivedLabel_->setFrame(platform::Rect::make(kSideMargin, below + 20, width, listed.height));
    }
}

// A name missing from the table still gives a working screen, which says "This screen is not built
// yet." and keeps the given name as its className.
std::shared_ptr<NotBuiltViewController> makeNotBuiltScreen(const std::string& screenName) {
    const auto& names = featureNames();
    const auto found = names.find(screenName);
    return std::make_shared<NotBuiltViewController>(screenName,
                                                    found != names.end() ? found->second : "This screen");
}

}  // namespace lumora
