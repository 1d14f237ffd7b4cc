#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Print/PrintJobRequest.h"
#include "Platform/UI/ViewController.h"

namespace platform {

class Label;
class SegmentedControl;
class TextField;

// The print dialog's page: the printer's name, the pages ("All pages" or a
// range typed as first and last page when the range is offered), and the
// bar's Cancel and Print. It only collects the choice; the shared print
// controller (PrintInteractionController) presents it in a navigation bar
// of its own and acts on the answer. Main thread only.
class PrintDialogViewController : public ViewController {
public:
    static constexpr const char* kTitle = "Printer Options";
    static constexpr const char* kAllPages = "All pages";
    static constexpr const char* kRange = "Range";
    // The popover's content size on a tablet.
    static constexpr double kWidth = 320;
    static constexpr double kHeight = 220;

    PrintDialogViewController(std::string printerName, bool showsPageRange);
    std::string className() const override { return "PrintDialogViewController"; }

    // Told once, for the first of the user's answers.
    void setOnPrint(std::function<void(std::optional<PageRange>)> onPrint) { onPrint_ = std::move(onPrint); }
    void setOnCancel(std::function<void()> onCancel) { onCancel_ = std::move(onCancel); }

    const std::string& printerName() const { return printerName_; }
    bool showsPageRange() const { return showsPageRange_; }
    // The pages chosen now: nothing for all pages. The typed numbers are
    // read leniently: a missing or wrong first page is 1, a last page
    // before the first is the first.
    std::optional<PageRange> chosenRange() const;
    // Chooses a range as the user would (fields and the segment).
    void chooseRange(std::optional<PageRange> range);

    // The bar's buttons, as the user taps them.
    void userPrint();
    void userCancel();
    bool isAnswered() const { return answered_; }

    std::shared_ptr<SegmentedControl> rangeControl() const { return rangeControl_; }
    std::shared_ptr<TextField> firstPageField() const { return firstPageField_; }
    std::shared_ptr<TextField> lastPageField() const { return lastPageField_; }

protected:
    void loadView() override;
    void viewWillLayoutSubviews() override;

private:
    void showRangeFields();

    std::string printerName_;
    bool showsPageRange_ = true;
    bool answered_ = false;
    std::function<void(std::optional<PageRange>)> onPrint_;
    std::function<void()> onCancel_;
    std::shared_ptr<Label> printerCaption_;
    std::shared_ptr<Label> printerLabel_;
    std::shared_ptr<SegmentedControl> rangeControl_;
    std::shared_ptr<TextField> firstPageField_;
    std::shared_ptr<TextField> lastPageField_;
    std::shared_ptr<Label> toLabel_;
};

}  // namespace platform
