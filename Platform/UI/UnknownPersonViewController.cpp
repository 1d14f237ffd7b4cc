/*
 * Builds a screen showing one person's details in a column, with a button below that adds them to
 * the address book when this is allowed. The person and the permission must be set before the view
 * loads: viewDidLoad reads them once, and later changes do not rebuild the labels. The button and
 * outside callers share addToAddressBook, which passes the result to the completion.
 */
#include "Platform/UI/UnknownPersonViewController.h"

#include "Platform/UI/Autoresizing.h"
#include "Platform/UI/ImageView.h"

namespace platform {

namespace {

constexpr double kPersonMargin = 15;
constexpr double kPersonLineHeight = 24;
constexpr double kPersonImageSize = 64;
constexpr double kPersonButtonHeight = 44;

}  // namespace

void UnknownPersonViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(Color{255, 255, 255, 255});
    const double width = root->bounds().width() - 2 * kPersonMargin;
    double y = topLayoutGuideLength() + kPersonMargin;
    if (person_.image && !person_.image->empty()) {
        auto picture =
            std::make_shared<ImageView>(Rect::make(kPersonMargin, y, kPersonImageSize, kPersonImageSize));
        picture->setAccessibilityLabel("photo");
        root->addSubview(picture);
        y += kPersonImageSize + 8;
    }
    // A missing value takes no room: y moves on only for a line that is shown, so the next one
    // closes the gap.
    const auto line = [&](const std::string& label, const std::optional<std::string>& value) {
        if (!value) return;
        auto text = std::make_shared<Label>(Rect::make(kPersonMargin, y, width, kPersonLineHeight));
        text->setFontSize(15);
        text->setText(label + ": " + *value);
        text->setAutoresizingMask(ViewAutoresizingFlexibleWidth);
        root->addSubview(text);
        fieldLabels_.push_back(std::move(text));
        y += kPersonLineHeight;
    };
    line("nickname", person_.nickname);
    line("company", person_.organization);
    line("mobile", person_.mobileNumber);
    line(person_.emailLabel, person_.email);
    line("work", person_.workStreet);
    if (!allowsAdding_) return;
    addButton_ = std::make_shared<Button>(Rect::make(kPersonMargin, y + 12, width, kPersonButtonHeight));
    addButton_->setTitleForState("Add to Contacts", ControlStateNormal);
    addButton_->setAutoresizingMask(ViewAutoresizingFlexibleWidth);
    // Captures a bare this because the controller owns the button; an owning pointer here would
    // keep both alive for good.
    addButton_->addAction(ControlEventTouchUpInside, [this](Control&) { addToAddressBook(); });
    root->addSubview(addButton_);
}

void UnknownPersonViewController::addToAddressBook() {
    // Checked again, since this method is public and the permission may have changed after the
    // button was built.
    if (!allowsAdding_) return;
    auto written = AddressBook::addPerson(person_);
    if (completion_) completion_(*this, std::move(written));
}

}  // namespace platform
