/*
 * Carries a print from the dialog to the finished job. A present method has prepare build the
 * dialog, then shows it in a popover or full screen; the answer returns through weak callbacks,
 * takeDown removes the dialog, and finish calls the caller's handler, at once for a cancel or when
 * the backend reports for a job. dialog_ and printing_ mark the two busy phases, and either one
 * blocks a new presentation. The shared controller, the backend and the availability flag live in
 * one process-wide state.
 */
#include "Platform/Print/PrintInteractionController.h"

#include "Platform/Print/IppPrintBackend.h"
#include "Platform/Print/PrintDialogViewController.h"
#include "Platform/Print/PrinterAddress.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"

namespace platform {

namespace {

struct PrintingState {
    bool available = true;
    std::shared_ptr<PrintBackend> backend;
    std::shared_ptr<PrintInteractionController> shared;
};

PrintingState& printingState() {
    static PrintingState state;
    return state;
}

}  // namespace

// A tap beside the tablet's popover cancels, as the Cancel button does.
class PrintInteractionController::PopoverWatch : public PopoverControllerDelegate {
public:
    explicit PopoverWatch(std::weak_ptr<PrintInteractionController> owner) : owner_(std::move(owner)) {}
    void popoverControllerDidDismissPopover(PopoverController&) override {
        if (auto owner = owner_.lock()) owner->userCancelled();
    }

private:
    std::weak_ptr<PrintInteractionController> owner_;
};

bool PrintInteractionController::isPrintingAvailable() {
    return printingState().available;
}

void PrintInteractionController::setPrintingAvailable(bool available) {
    printingState().available = available;
}

std::shared_ptr<PrintInteractionController> PrintInteractionController::sharedPrintController() {
    assertMainThread();
    auto& state = printingState();
    // Has to be owned by a shared_ptr, because the callbacks are built from weak_from_this.
    if (!state.shared) state.shared = std::make_shared<PrintInteractionController>();
    return state.shared;
}

void PrintInteractionController::setBackend(std::shared_ptr<PrintBackend> backend) {
    printingState().backend = std::move(backend);
}

std::shared_ptr<PrintBackend> PrintInteractionController::backend() {
    auto& state = printingState();
    // Created on first use, and again after setBackend was given null.
    if (!state.backend) state.backend = std::make_shared<IppPrintBackend>();
    return state.backend;
}

void PrintInteractionController::reset() {
    auto& state = printingState();
    if (state.shared) {
        // Nobody hears of a dialog that a reset takes away.
        state.shared->completion_ = nullptr;
        state.shared->takeDown(false);
    }
    // Drops the backend too. If this was the last reference to an IppPrintBackend, its destructor
    // waits for the requests under way, so a reset can block.
    state = PrintingState{};
}

PrintInteractionController::~PrintInteractionController() = default;

void PrintInteractionController::setPrintingItem(std::optional<Data> item) {
    printingItem_ = std::move(item);
    printingItems_.clear();
}

void PrintInteractionController::setPrintingItems(std::vector<Data> items) {
    printingItems_ = std::move(items);
    printingItem_.reset();
}

std::vector<Data> PrintInteractionController::content() const {
    // An item of zero bytes still counts as one document; what prepare refuses is an empty list.
    if (printingItem_) return {*printingItem_};
    return printingItems_;
}

bool PrintInteractionController::prepare(CompletionHandler completion) {
    assertMainThread();
    // Refusals come before anything is stored, so a rejected call leaves the handler of the dialog
    // already up untouched.
    if (dialog_ || printing_ || !printInfo_ || content().empty()) return false;
    completion_ = std::move(completion);
    const auto instance = printer_address::instanceName(printInfo_->printerID);
    dialog_ = std::make_shared<PrintDialogViewController>(instance.value_or(printInfo_->printerID),
                                                          showsPageRange_);
    std::weak_ptr<PrintInteractionController> weak = weak_from_this();
    dialog_->setOnPrint([weak](std::optional<PageRange> range) {
        if (auto self = weak.lock()) self->userPrinted(range);
    });
    dialog_->setOnCancel([weak] {
        if (auto self = weak.lock()) self->userCancelled();
    });
    dialogNavigation_ = NavigationController::withRootViewController(dialog_);
    dialog_->navigationItem().leftBarButtonItem =
        BarButtonItem::withTitle("Cancel", BarButtonItemStyle::Plain, [weak](BarButtonItem&) {
            // Goes through the dialog rather than straight to userCancelled, so that the dialog's
            // first-answer rule applies to the bar's buttons.
            if (auto self = weak.lock(); self && self->dialog_) self->dialog_->userCancel();
        });
    dialog_->navigationItem().rightBarButtonItem =
        BarButtonItem::withTitle("Print", BarButtonItemStyle::Done, [weak](BarButtonItem&) {
            if (auto self = weak.lock(); self && self->dialog_) self->dialog_->userPrint();
        });
    if (auto d = delegate()) d->printInteractionControllerWillPresentPrinterOptions(*this);
    return true;
}

void PrintInteractionController::didPresent() {
    if (auto d = delegate()) d->printInteractionControllerDidPresentPrinterOptions(*this);
}

bool PrintInteractionController::presentFromRectInViewAnimated(Rect rect, std::shared_ptr<View> view,
                                                               bool animated, CompletionHandler completion) {
    if (!view || !prepare(std::move(completion))) return false;
    popover_ = std::make_shared<PopoverController>(dialogNavigation_);
    popover_->setPopoverContentSize(
        Size{PrintDialogViewController::kWidth, PrintDialogViewController::kHeight + 44});
    popoverWatch_ = std::make_shared<PopoverWatch>(weak_from_this());
    popover_->setDelegate(popoverWatch_);
    popover_->presentPopoverFromRect(rect, std::move(view), PopoverArrowDirectionAny, animated);
    didPresent();
    return true;
}

bool PrintInteractionController::presentAnimated(bool animated, CompletionHandler completion) {
    auto top = Application::sharedApplication().topViewController();
    if (!top || !prepare(std::move(completion))) return false;
    dialogNavigation_->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    if (!top->presentViewController(dialogNavigation_, animated)) {
        // prepare has already stored the dialog, which would block later presentations if it
        // stayed. The handler is dropped uncalled, since false is the whole answer.
        takeDown(false);
        completion_ = nullptr;
        return false;
    }
    didPresent();
    return true;
}

void PrintInteractionController::dismissAnimated(bool animated) {
    if (!dialog_) return;
    takeDown(animated);
    finish(false, std::nullopt, std::move(completion_));
}

// Removes the dialog without calling the handler; that is left to the callers, because after Print
// there is still a job to wait for.
void PrintInteractionController::takeDown(bool animated) {
    if (!dialog_) return;
    if (auto d = delegate()) d->printInteractionControllerWillDismissPrinterOptions(*this);
    if (popover_) {
        // Without its delegate the popover cannot report this dismissal through PopoverWatch as a
        // cancel.
        popover_->setDelegate({});
        popover_->dismissPopoverAnimated(animated);
    } else if (dialogNavigation_ && dialogNavigation_->presentingViewController()) {
        dialogNavigation_->dismissViewController(animated);
    }
    popover_.reset();
    popoverWatch_.reset();
    dialogNavigation_.reset();
    dialog_.reset();
    if (auto d = delegate()) d->printInteractionControllerDidDismissPrinterOptions(*this);
}

void PrintInteractionController::userCancelled() {
    if (!dialog_) return;
    takeDown(true);
    finish(false, std::nullopt, std::move(completion_));
}

void PrintInteractionController::userPrinted(std::optional<PageRange> range) {
    if (!dialog_ || !printInfo_) return;
    takeDown(true);
    PrintJobRequest request;
    request.printerID = printInfo_->printerID;
    request.jobName = printInfo_->jobName;
    // Read now, not when the dialog opened: items replaced while it was up are the ones printed.
    request.documents = content();
    request.pageRange = range;
    if (auto d = delegate()) d->printInteractionControllerWillStartJob(*this);
    // Set before submit, as a backend may report before submit returns; set afterwards, the flag
    // would stay true and block later dialogs.
    printing_ = true;
    // The handler travels with the job, so a dialog opened from the did-finish call below can
    // store its own without replacing this one.
    auto completion = std::move(completion_);
    completion_ = nullptr;
    std::weak_ptr<PrintInteractionController> weak = weak_from_this();
    backend()->submit(std::move(request), [weak, completion](const PrintJobOutcome& outcome) {
        auto self = weak.lock();
        // The job does not keep the controller alive; once it is gone, neither delegate nor
        // handler is told.
        if (!self) return;
        // Cleared ahead of both callbacks, so that either may present a new dialog.
        self->printing_ = false;
        if (auto d = self->delegate()) d->printInteractionControllerDidFinishJob(*self);
        self->finish(outcome.completed, outcome.error, completion);
    });
}

// Takes the handler as an argument, so completion_ is already given up when it runs and the
// handler may present again. An empty handler is allowed.
void PrintInteractionController::finish(bool completed, const std::optional<Error>& error,
                                        CompletionHandler completion) {
    if (completion) completion(*this, completed, error);
}

}  // namespace platform
