/*
 * Collects the page choice for a print job and hands back a single answer. The widgets are created
 * when the view loads, so code that reads or sets the choice must allow for a dialog not loaded
 * yet. The segmented control decides both whether the range fields show and whether their text
 * counts. Print passes the resulting range on, Cancel passes nothing, and one flag shared by both
 * lets the first answer win.
 */
#include "Platform/Print/PrintDialogViewController.h"

#include <algorithm>
#include <charconv>

#include "Platform/UI/Application.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/TextField.h"

namespace platform {

namespace {

// A page number typed into a field; nothing unless it is all digits and at
// least 1.
std::optional<int> typedPage(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An empty field, "abc" and a number too large for int fail in from_chars; "12a" stops before
    // the end; "0" and "-3" parse whole and fail the last test.
    if (error != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
    return value;
}

constexpr double kDialogMargin = 15;
constexpr double kRowHeight = 30;

}  // namespace

PrintDialogViewController::PrintDialogViewController(std::string printerName, bool showsPageRange)
    : printerName_(std::move(printerName)), showsPageRange_(showsPageRange) {
    setTitle(kTitle);
}

void PrintDialogViewController::loadView() {
    auto root = std::make_shared<View>(Rect::make(0, 0, kWidth, kHeight));
    root->setBackgroundColor(Color::fromRgb(239, 239, 244));
    printerCaption_ = std::make_shared<Label>();
    printerCaption_->setText("Printer");
    printerCaption_->setBold(true);
    printerLabel_ = std::make_shared<Label>();
    printerLabel_->setText(printerName_);
    printerLabel_->setAccessibilityLabel("Printer name");
    rangeControl_ = std::make_shared<SegmentedControl>(std::vector<std::string>{kAllPages, kRange});
    rangeControl_->setSelectedSegmentIndex(0);
    rangeControl_->setAccessibilityLabel("Pages");
    rangeControl_->setHidden(!showsPageRange_);
    // The control belongs to this controller, so its action holds the controller weakly; a strong
    // pointer would make a cycle that is never freed.
    std::weak_ptr<ViewController> weak = weak_from_this();
    rangeControl_->addAction(ControlEventValueChanged, [weak](Control&) {
        if (auto self = std::static_pointer_cast<PrintDialogViewController>(weak.lock()))
            self->showRangeFields();
    });
    firstPageField_ = std::make_shared<TextField>();
    firstPageField_->setPlaceholder("First page");
    lastPageField_ = std::make_shared<TextField>();
    lastPageField_->setPlaceholder("Last page");
    for (const auto& field : {firstPageField_, lastPageField_}) {
        field->setKeyboardType(KeyboardType::NumberPad);
        field->setBorderStyle(TextBorderStyle::RoundedRect);
        field->setText("1");
    }
    toLabel_ = std::make_shared<Label>();
    toLabel_->setText("to");
    toLabel_->setTextAlignment(TextAlignment::Center);
    for (const std::shared_ptr<View>& v : std::vector<std::shared_ptr<View>>{
             printerCaption_, printerLabel_, rangeControl_, firstPageField_, toLabel_, lastPageField_})
        root->addSubview(v);
    setView(root);
    showRangeFields();
}

void PrintDialogViewController::viewWillLayoutSubviews() {
    const double width = view()->bounds().width() - 2 * kDialogMargin;
    double y = topLayoutGuideLength() + kDialogMargin;
    printerCaption_->setFrame(Rect::make(kDialogMargin, y, width, kRowHeight));
    y += kRowHeight;
    printerLabel_->setFrame(Rect::make(kDialogMargin, y, width, kRowHeight));
    y += kRowHeight + kDialogMargin;
    rangeControl_->setFrame(Rect::make(kDialogMargin, y, width, kRowHeight));
    y += kRowHeight + 10;
    // First page "to" last page.
    constexpr double kToWidth = 40;
    // At a width of 320 the row is 290 wide and each field (290 - 40) / 2 = 125: the first starts
    // at 15, the label at 140, the last field at 180.
    const double half = (width - kToWidth) / 2;
    firstPageField_->setFrame(Rect::make(kDialogMargin, y, half, kRowHeight));
    toLabel_->setFrame(Rect::make(kDialogMargin + half, y, kToWidth, kRowHeight));
    lastPageField_->setFrame(Rect::make(kDialogMargin + half + kToWidth, y, half, kRowHeight));
}

void PrintDialogViewController::showRangeFields() {
    const bool range = showsPageRange_ && rangeControl_->selectedSegmentIndex() == 1;
    firstPageField_->setHidden(!range);
    toLabel_->setHidden(!range);
    lastPageField_->setHidden(!range);
}

std::optional<PageRange> PrintDialogViewController::chosenRange() const {
    // Before the view has loaded there is no control to ask, which counts as all pages; the null
    // test must stay ahead of the index test.
    if (!showsPageRange_ || !rangeControl_ || rangeControl_->selectedSegmentIndex() != 1) return std::nullopt;
    const int first = typedPage(firstPageField_->text()).value_or(1);
    // With 5 and 3 typed the range is 5 to 5; with an empty first field and 4 in the last, 1 to 4.
    const int last = std::max(first, typedPage(lastPageField_->text()).value_or(first));
    return PageRange{first, last};
}

void PrintDialogViewController::chooseRange(std::optional<PageRange> range) {
    // Asking for the view makes it load: the fields and the control used below are created in
    // loadView.
    view();
    if (range) {
        firstPageField_->setText(std::to_string(range->first));
        lastPageField_->setText(std::to_string(range->last));
    }
    rangeControl_->setSelectedSegmentIndex(range ? 1 : 0);
    showRangeFields();
}

void PrintDialogViewController::userPrint() {
    assertMainThread();
    if (answered_) return;
    // Set before the callback, so a second tap or a Cancel arriving while it runs is ignored.
    answered_ = true;
    if (onPrint_) onPrint_(chosenRange());
}

void PrintDialogViewController::userCancel() {
    assertMainThread();
    if (answered_) return;
    answered_ = true;
    if (onCancel_) onCancel_();
}

}  // namespace platform
