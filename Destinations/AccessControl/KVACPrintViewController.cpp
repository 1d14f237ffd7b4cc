/*
 * Releases the chosen held files at one printer and keeps the shell's choice in step with what has
 * gone. A tap on Print builds a batch from the choice, replied() judges each answer and removes
 * released files, and batchEnded() either reports an error and leaves the button for another try,
 * or shows the done box and stores the printer. released_ and printDone_ outlast a batch and
 * decide the way out: back() returns to the held files after a release, and home() stops asking
 * for confirmation once a batch has fully succeeded.
 */
#include "Destinations/AccessControl/KVACPrintViewController.h"

#include <algorithm>
#include <mutex>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/Alerts.h"
#include "App/Kit/Screens/Metrics.h"
#include "App/Kit/Screens/ShellServices.h"
#include "Destinations/AccessControl/AccessControlWorker.h"
#include "Destinations/AccessControl/KVACFileTableViewController.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/NavigationController.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/KVACPrinter.h"

namespace lumora {

namespace {

// Empty when there is no shell, in which case a tap on Print does nothing.
std::vector<KVACFile> releaseChoice() {
    auto shell = shellServices();
    return shell ? shell->kvacSelectedFiles() : std::vector<KVACFile>{};
}

}  // namespace

KVACPrintViewController::KVACPrintViewController() {
    setTitle(platform::localizedString("KV Access Control"));
}

void KVACPrintViewController::loadView() {
    auto root = std::make_shared<platform::View>(platform::Rect::make(0, 0, 320, 416));
    root->setBackgroundColor(InterfaceHelper::lightBackgroundGrayColor());
    kvacTextLabel_ = std::make_shared<platform::Label>();
    kvacTextLabel_->setNumberOfLines(0);
    gTitle_ = std::make_shared<platform::Label>();
    gTitle_->setBold(true);
    gTitle_->setFontSize(18);
    deleteAfter_ = std::make_shared<platform::Switch>(platform::Rect::make(0, 0, 51, 31));
    deleteAfter_->setAccessibilityLabel(platform::localizedString("hint131"));
    deleteLabel_ = std::make_shared<platform::Label>();
    deleteLabel_->setNumberOfLines(2);
    deleteLabel_->setFontSize(14);
    printButton_ = std::make_shared<platform::Button>();
    printButton_->addAction(platform::ControlEventTouchUpInside,
                            [this](platform::Control&) { onPrintButtonClick(); });
    activityIndicator_ =
        std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::Gray);
    doneContainer_ = std::make_shared<platform::View>();
    doneContainer_->setBackgroundColor(platform::Color::fromRgb(255, 255, 255));
    doneLabel_ = std::make_shared<platform::Label>();
    doneLabel_->setNumberOfLines(0);
    doneLabel_->setTextAlignment(platform::TextAlignment::Center);
    doneContainer_->addSubview(doneLabel_);
    // Later subviews lie in front, so doneContainer_ is added last: it shares its place with the
    // print button.
    for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>>{
             kvacTextLabel_, gTitle_, deleteAfter_, deleteLabel_, printButton_, activityIndicator_,
             doneContainer_}) {
        root->addSubview(v);
    }
    setView(root);
}

void KVACPrintViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    doneContainer_->setCornerRadius(10);
    doneContainer_->setBorderWidth(0.5);
    doneContainer_->setBorderColor(platform::Color::fromRgb(0, 0, 0));
    doneContainer_->setHidden(true);
    doneLabel_->setText(platform::localizedString("hint138"));
    // Read once, when the view loads, so the printer address has to be set before the screen is
    // shown.
    gTitle_->setText(printerIp_);
    kvacTextLabel_->setText(platform::localizedString("hint130"));
    printButton_->setTitleForState(platform::localizedString("Print"), platform::ControlStateNormal);
    InterfaceHelper::configureBlueButton(*printButton_);
    deleteLabel_->setText(platform::localizedString("hint131"));
    navigationItem().hidesBackButton = true;
    navigationItem().leftBarButtonItem = InterfaceHelper::barButtonWithImageAndActionForTarget(
        "btn_top_back_", [this](platform::BarButtonItem&) { back(); });
    navigationItem().rightBarButtonItem =
        AppAdditions::isTablet()
            ? InterfaceHelper::barButtonBlueWithTextAndActionForTarget(
                  platform::localizedString("Close"), [this](platform::BarButtonItem&) { home(); })
            : InterfaceHelper::barButtonWithImageAndActionForTarget(
                  "btn_top_home_", [this](platform::BarButtonItem&) { home(); });
}

// Stacks the controls from the top in a centred column of at most 500 points. In a view 1024
// points wide, where the cap applies, the column starts at x = (1024 - 500) / 2 = 262. The height
// of the text is measured for that width first, since everything below it depends on it.
void KVACPrintViewController::viewWillLayoutSubviews() {
    const auto bounds = view()->bounds();
    const double margin = metrics::kScreenMargin;
    const double width = std::min(bounds.width() - 2 * margin, 500.0);
    const double x = (bounds.width() - width) / 2;
    double y = topLayoutGuideLength() + margin;
    const double textHeight = kvacTextLabel_->sizeThatFits(platform::Size{width, 0}).height;
    kvacTextLabel_->setFrame(platform::Rect::make(x, y, width, textHeight));
    y += textHeight + 8;
    gTitle_->setFrame(platform::Rect::make(x, y, width, 26));
    y += 40;
    deleteAfter_->setFrame(platform::Rect::make(x, y, 51, 31));
    // The caption sits 15 points right of the switch.
    const double labelX = deleteAfter_->frame().maxX() + 15;
    // In a column of 500 points the caption starts 51 + 15 = 66 points in and gets the remaining
    // 434.
    deleteLabel_->setFrame(platform::Rect::make(labelX, y - 4, x + width - labelX, 40));
    y += 50;
    printButton_->setFrame(platform::Rect::make(x, y, width, metrics::kButtonHeight));
    activityIndicator_->setFrame(
        platform::Rect::make(bounds.width() / 2 - 10, y + metrics::kButtonHeight + 12, 20, 20));
    // Uses the same y as the print button, which batchEnded() hides when it shows this box.
    doneContainer_->setFrame(platform::Rect::make(x, y, width, 80));
    doneLabel_->setFrame(platform::Rect::make(10, 10, width - 20, 60));
}

void KVACPrintViewController::onPrintButtonClick() {
    // sending_ stops a second tap while a batch is out, printDone_ one after complete success.
    // After a batch with errors both are false, so the same button serves as the retry.
    if (sending_ || printDone_) return;
    const auto files = releaseChoice();
    if (files.empty()) return;
    std::vector<std::string> guids;
    for (const auto& f : files) {
        // Released in an earlier batch of this screen: never sent again.
        if (std::find(released_.begin(), released_.end(), f.guid()) == released_.end())
            guids.push_back(f.guid());
    }
    fileCounter_ = static_cast<int>(guids.size());
    printError_ = false;
    printDone_ = false;
    sending_ = true;
    // Fixed for the whole batch: moving the switch while files are being sent changes neither the
    // release nor what back() later tells the list.
    deleteAfterBatch_ = deleteAfter_->isOn();
    activityIndicator_->startAnimating();
    // The reply handler keeps its own copy of guids, since a reply is matched to its file by its
    // index in the list as sent, while the shell's choice shrinks with each success.
    accesscontrol::release(
        background_, accesscontrol::storedCredentials(), printerIp_, guids, deleteAfterBatch_,
        [this, guids](std::size_t index, const AccessControlReply& reply) {
            return replied(guids[index], reply.bytes, reply.error.has_value());
        },
        // Kept while the end is handled: it may close the screen.
        [this] {
            auto keep = selfAs<KVACPrintViewController>();
            batchEnded();
        });
}

// Handles the answer for one file. With A, B and C sent and only B failing, A and C go into
// released_ and out of the choice, so the next tap sends B alone. Both outcomes return true, so a
// failure gives the caller the same answer as a success.
bool KVACPrintViewController::replied(const std::string& guid, const std::optional<platform::Data>& bytes,
                                      bool failed) {
    // Success is told by length alone: a reply without an error still counts as failed when it has
    // no bytes or is not exactly kReleasedReplyLength long.
    const bool ok = !failed && bytes && bytes->size() == kReleasedReplyLength;
    --fileCounter_;
    if (!ok) {
        // One failure marks the whole batch; successes that follow do not clear it, only the next
        // tap on Print does.
        printError_ = true;
        return true;
    }
    released_.push_back(guid);
    // The file left the server's queue for the printer: out of the choice.
    if (auto shell = shellServices()) {
        // Read afresh and written back for each file, so that the choice is right even if the
        // batch ends with errors and the user goes back to the list.
        auto files = shell->kvacSelectedFiles();
        files.erase(
            std::remove_if(files.begin(), files.end(), [&](const KVACFile& f) { return f.guid() == guid; }),
            files.end());
        shell->setKvacSelectedFiles(std::move(files));
    }
    return true;
}

// Runs once the batch is over. sending_ is cleared before the outcome is looked at, because after
// an error the user must be able to tap Print again; in that case the printer is not stored and
// the files not released stay chosen.
void KVACPrintViewController::batchEnded() {
    sending_ = false;
    fileCounter_ = 0;
    activityIndicator_->stopAnimating();
    if (printError_) {
        // A deleting release of an earlier batch is gone from the server:
        // the list fetches again when it shows.
        showInformationAlert(platform::localizedString("Connection Error"),
                             platform::localizedString("notification85"), {},
                             selfAs<platform::ViewController>());
        return;
    }
    doneContainer_->setHidden(false);
    printButton_->setHidden(true);
    rememberPrinter();
    if (auto shell = shellServices()) shell->setKvacSelectedFiles({});
    printDone_ = true;
}

// Keeps one row per address: all rows with this address are deleted and a new one with the current
// time is inserted, so a printer used twice appears once with its latest use. The merge lock is
// held until the method returns, which covers reading, deleting, inserting and saving as one step.
void KVACPrintViewController::rememberPrinter() {
    auto shell = shellServices();
    if (!shell) return;
    std::lock_guard lock(shell->mergeLock());
    auto context = DataModelService::sharedDataModelService().managedObjectContext();
    for (const auto& row : DataAccessHelper::getKVACPrinters(context)) {
        if (row->ip() == printerIp_) context->deleteObject(row);
    }
    auto row = context->insertNew<KVACPrinter>();
    row->setIp(printerIp_);
    row->setLastUsed(platform::Runtime::clock().wallNow());
    // A printer not remembered is offered again only by typing it; the
    // print itself has gone, so the failure is only logged.
    context->saveOrLog("the access-control printer just used");
}

// With nothing released, goes back a single screen and leaves the choice as it was. After even one
// release it looks for the held files' list in the navigation stack and returns straight to it.
void KVACPrintViewController::back() {
    auto nav = navigationController();
    if (!nav) return;
    if (!printDone_ && released_.empty()) {
        nav->popViewControllerAnimated(true);
        return;
    }
    // After a release: back to the held files, which fetch again when the
    // released files were deleted on the server.
    for (const auto& screen : nav->viewControllers()) {
        if (auto list = std::dynamic_pointer_cast<KVACFileTableViewController>(screen)) {
            // Must be set before the pop, because the list reads the flag in viewWillAppear() as
            // it comes back.
            if (deleteAfterBatch_) list->setIsDeleteAfterPrintingEnabled(true);
            nav->popToViewController(list, true);
            return;
        }
    }
    // Something was released but the stack holds no list of held files, so one step back is all
    // that is left.
    nav->popViewControllerAnimated(true);
}

// After complete success there is nothing left to lose and the screen closes at once. Otherwise,
// also while a batch is being sent, a warning is shown first and alertViewClickedButtonAtIndex()
// acts on the answer.
void KVACPrintViewController::home() {
    if (printDone_) {
        leave();
        return;
    }
    InterfaceHelper::showHomeButtonAlertWithTag(selfAs<platform::AlertViewDelegate>(), kHomeAlertTag);
}

// The tag ties the answer to the home warning; another alert, or another button, leaves the screen
// open.
void KVACPrintViewController::alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) {
    // "Yes" is the warning's first button.
    if (alert.tag() != kHomeAlertTag || buttonIndex != 0) return;
    leave();
}

// On a tablet the whole sheet is dismissed through its presenter, and nothing happens if there is
// none; elsewhere the navigation stack is unwound to its first screen.
void KVACPrintViewController::leave() {
    if (AppAdditions::isTablet()) {
        // The printouts' sheet, closed by the screen that presents it.
        auto nav = navigationController();
        if (auto presenter = nav ? nav->presentingViewController() : nullptr)
            presenter->dismissViewController(true);
        return;
    }
    if (auto nav = navigationController()) nav->popToRootViewControllerAnimated(true);
}

}  // namespace lumora
