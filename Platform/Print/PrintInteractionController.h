#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Print/PrintJobRequest.h"
#include "Platform/UI/Geometry.h"

namespace platform {

class NavigationController;
class PopoverController;
class PrintDialogViewController;
class PrintInteractionController;
class View;

// What the printed content is: documents, photos, or black-and-white text.
enum class PrintInfoOutputType { General = 0, Photo = 1, Grayscale = 2 };

// The job's description: its kind, the name the printer shows for it, and
// the printer it goes to (its Bonjour service name).
struct PrintInfo {
    PrintInfoOutputType outputType = PrintInfoOutputType::General;
    std::string jobName;
    std::string printerID;
};

// Told of the dialog's steps; every operation does nothing by default.
class PrintInteractionControllerDelegate {
public:
    virtual ~PrintInteractionControllerDelegate() = default;
    virtual void printInteractionControllerWillPresentPrinterOptions(PrintInteractionController&) {}
    virtual void printInteractionControllerDidPresentPrinterOptions(PrintInteractionController&) {}
    virtual void printInteractionControllerWillDismissPrinterOptions(PrintInteractionController&) {}
    virtual void printInteractionControllerDidDismissPrinterOptions(PrintInteractionController&) {}
    virtual void printInteractionControllerWillStartJob(PrintInteractionController&) {}
    virtual void printInteractionControllerDidFinishJob(PrintInteractionController&) {}
};

// The system print dialog: one shared controller that is given the print
// information, the page-range offer and the content (one item or a list of
// items, each a document's bytes), and presents the dialog (a
// PrintDialogViewController) from a rectangle of a view in a popover on a
// tablet or as a sheet over the screen on a phone. Cancel, or a tap beside
// the popover, ends it uncompleted without an error; Print hands the items
// to the print backend (IppPrintBackend unless replaced), and the
// completion reports completed once the printer accepted every document,
// else the backend's error. The completion always runs on the main thread,
// once per presentation. Main thread only.
class PrintInteractionController : public std::enable_shared_from_this<PrintInteractionController> {
public:
    using CompletionHandler =
        std::function<void(PrintInteractionController&, bool completed, const std::optional<Error>& error)>;

    // Whether the device offers printing at all (on unless the runner or a
    // test turns it off).
    static bool isPrintingAvailable();
    static void setPrintingAvailable(bool available);
    static std::shared_ptr<PrintInteractionController> sharedPrintController();
    // Where Print sends the jobs; nothing restores the default backend.
    static void setBackend(std::shared_ptr<PrintBackend> backend);
    static std::shared_ptr<PrintBackend> backend();
    // Printing available, the default backend, a fresh shared controller
    // with nothing presented (tests and the runner between sessions).
    static void reset();

    PrintInteractionController() = default;
    ~PrintInteractionController();
    PrintInteractionController(const PrintInteractionController&) = delete;
    PrintInteractionController& operator=(const PrintInteractionController&) = delete;

    // Held weakly.
    void setDelegate(std::weak_ptr<PrintInteractionControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    std::shared_ptr<PrintInteractionControllerDelegate> delegate() const { return delegate_.lock(); }
    void setPrintInfo(std::optional<PrintInfo> info) { printInfo_ = std::move(info); }
    const std::optional<PrintInfo>& printInfo() const { return printInfo_; }
    void setShowsPageRange(bool on) { showsPageRange_ = on; }
    bool showsPageRange() const { return showsPageRange_; }
    // One item or a list: setting either forgets the other.
    void setPrintingItem(std::optional<Data> item);
    const std::optional<Data>& printingItem() const { return printingItem_; }
    void setPrintingItems(std::vector<Data> items);
    const std::vector<Data>& printingItems() const { return printingItems_; }

    // Presents the dialog; false (and no completion) while a dialog is up,
    // without print information or without content.
    bool presentFromRectInViewAnimated(Rect rect, std::shared_ptr<View> view, bool animated,
                                       CompletionHandler completion);
    bool presentAnimated(bool animated, CompletionHandler completion);
    // The program's dismissal: the completion hears a cancel.
    void dismissAnimated(bool animated);

    // What is on screen now: the dialog, and on a tablet its popover.
    std::shared_ptr<PrintDialogViewController> dialog() const { return dialog_; }
    std::shared_ptr<PopoverController> popover() const { return popover_; }
    bool isPresented() const { return static_cast<bool>(dialog_); }
    // A job handed to the backend whose end has not come yet.
    bool isPrinting() const { return printing_; }

private:
    class PopoverWatch;
    std::vector<Data> content() const;
    bool prepare(CompletionHandler completion);
    void didPresent();
    void takeDown(bool animated);
    void userPrinted(std::optional<PageRange> range);
    void userCancelled();
    void finish(bool completed, const std::optional<Error>& error, CompletionHandler completion);

    std::weak_ptr<PrintInteractionControllerDelegate> delegate_;
    std::optional<PrintInfo> printInfo_;
    bool showsPageRange_ = false;
    std::optional<Data> printingItem_;
    std::vector<Data> printingItems_;

    CompletionHandler completion_;
    std::shared_ptr<PrintDialogViewController> dialog_;
    std::shared_ptr<NavigationController> dialogNavigation_;
    std::shared_ptr<PopoverController> popover_;
    std::shared_ptr<PopoverWatch> popoverWatch_;
    bool printing_ = false;
};

}  // namespace platform
