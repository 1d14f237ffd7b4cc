/*
 * Joins a text field and a cancel button into one search bar and passes their events on to a
 * delegate. The field holds the text, the placeholder and the focus, and the button's hidden flag
 * is the only record of whether it is shown, so the bar has no copies to keep in step. Events find
 * the bar through the sender's superview, then one small method for each tells the delegate. The
 * layout runs from the right: the button's frame sets where the search box ends, and the box sets
 * the field's frame.
 */
#include "Platform/UI/SearchBar.h"

#include <algorithm>
#include <cmath>

#include "Platform/UI/Button.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextMeasure.h"
#include "Platform/UI/ViewClassBuilder.h"

namespace platform {

namespace {

constexpr double kSearchBarMargin = 8;
constexpr double kSearchFieldHeight = 28;
// The room before the text where the magnifier stands.
constexpr double kMagnifierRoom = 26;
constexpr double kSearchFieldFontSize = 14;
constexpr double kCancelFontSize = 17;
constexpr const char* kCancelTitle = "Cancel";

// The bar a field's or a button's report belongs to: the field and the
// button are the bar's own subviews, and a report from one that was taken
// out of it reaches no bar.
SearchBar* owningSearchBar(Control& sender) {
    // The cast gives null both for a sender without a superview and for one that was put into some
    // other view.
    return dynamic_cast<SearchBar*>(sender.superview());
}

}  // namespace

SearchBar::SearchBar() : SearchBar(Rect{}) {}

// The actions capture nothing, not even the bar: a field or button that outlives the bar holds no
// pointer to it.
SearchBar::SearchBar(Rect frame)
    : View(frame),
      field_(std::make_shared<TextField>()),
      cancel_(std::make_shared<Button>(ButtonType::System)) {
    field_->setBorderStyle(TextBorderStyle::None);
    field_->setFontSize(kSearchFieldFontSize);
    field_->addAction(ControlEventEditingDidBegin, [](Control& sender) {
        if (auto* bar = owningSearchBar(sender)) bar->fieldBeganEditing();
    });
    field_->addAction(ControlEventEditingDidEnd, [](Control& sender) {
        if (auto* bar = owningSearchBar(sender)) bar->fieldEndedEditing();
    });
    field_->addAction(ControlEventEditingChanged, [](Control& sender) {
        if (auto* bar = owningSearchBar(sender)) bar->fieldChanged();
    });
    field_->addAction(ControlEventEditingDidEndOnExit, [](Control& sender) {
        if (auto* bar = owningSearchBar(sender)) bar->searchKeyPressed();
    });
    cancel_->setTitleForState(std::string(kCancelTitle), ControlStateNormal);
    cancel_->titleLabel().setFontSize(kCancelFontSize);
    // Hidden before the first placeSubviews(), which reads this flag to decide how far the field
    // reaches.
    cancel_->setHidden(true);
    cancel_->addAction(ControlEventTouchUpInside, [](Control& sender) {
        if (auto* bar = owningSearchBar(sender)) bar->cancelTapped();
    });
    addSubview(field_);
    addSubview(cancel_);
    placeSubviews();
}

std::string SearchBar::text() const {
    return field_->text();
}

void SearchBar::setText(std::string text) {
    field_->setText(std::move(text));
}

std::string SearchBar::placeholder() const {
    return field_->placeholder();
}

void SearchBar::setPlaceholder(std::string placeholder) {
    field_->setPlaceholder(std::move(placeholder));
}

bool SearchBar::showsCancelButton() const {
    return !cancel_->isHidden();
}

void SearchBar::setShowsCancelButton(bool shown, bool /*animated*/) {
    assertMainThread();
    cancel_->setHidden(!shown);
    // The field gives the button its room at once, not at the next layout
    // pass: a tap may come first.
    placeSubviews();
}

void SearchBar::setDelegate(std::weak_ptr<SearchBarDelegate> delegate) {
    delegate_ = std::move(delegate);
}

std::shared_ptr<SearchBarDelegate> SearchBar::delegate() const {
    return delegate_.lock();
}

// Focus belongs to the field inside, so all three responder methods pass the question on to it.
bool SearchBar::becomeFirstResponder() {
    return field_->becomeFirstResponder();
}

bool SearchBar::resignFirstResponder() {
    return field_->resignFirstResponder();
}

bool SearchBar::isFirstResponder() const {
    return field_->isFirstResponder();
}

// The box around magnifier and text, centred in height. A bar of 320 by 44 without the button
// gives x 8, y 8, width 304 and height 28. With the button shown the box ends at the button's left
// edge; no margin is taken off there, as the button's width already includes one on each side.
Rect SearchBar::searchFieldBox() const {
    const Rect b = bounds();
    const double right = showsCancelButton() ? cancelButtonFrame().minX() : b.width() - kSearchBarMargin;
    return Rect::make(kSearchBarMargin, std::round((b.height() - kSearchFieldHeight) / 2),
                      std::max(0.0, right - kSearchBarMargin), kSearchFieldHeight);
}

void SearchBar::layoutSubviews() {
    placeSubviews();
}

Rect SearchBar::cancelButtonFrame() const {
    const Rect b = bounds();
    // Measured with the same title and font size the constructor gives the button; if one changes
    // without the other, the title may no longer fit. A measured 52.3 becomes 53 + 16 = 69, which
    // puts the button at 251 in a bar of 320.
    const double width =
        std::ceil(TextMeasure::sizeOfText(kCancelTitle, kCancelFontSize, 0).width) + 2 * kSearchBarMargin;
    // In a bar narrower than the button, the button starts at 0 and keeps its full width, and the
    // search box shrinks to nothing.
    return Rect::make(std::max(0.0, b.width() - width), 0, width, b.height());
}

// The button gets its frame even while hidden. The field starts after the magnifier's room: in the
// box from 8 to 312 it runs from 34 and is 278 wide.
void SearchBar::placeSubviews() {
    cancel_->setFrame(cancelButtonFrame());
    const Rect box = searchFieldBox();
    field_->setFrame(Rect::make(box.minX() + kMagnifierRoom, box.minY(),
                                std::max(0.0, box.width() - kMagnifierRoom), box.height()));
}

void SearchBar::fieldBeganEditing() {
    // As in the other reports below, the bar is held while the delegate runs, since the delegate
    // may drop the last other reference to it.
    auto self = weak_from_this().lock();
    if (auto d = delegate()) d->searchBarTextDidBeginEditing(*this);
}

void SearchBar::fieldEndedEditing() {
    auto self = weak_from_this().lock();
    if (auto d = delegate()) d->searchBarTextDidEndEditing(*this);
}

void SearchBar::fieldChanged() {
    auto self = weak_from_this().lock();
    if (auto d = delegate()) d->searchBarTextDidChange(*this, field_->text());
}

// Only reports the key: this method does not end the editing, so a delegate that wants the focus
// gone has to resign it.
void SearchBar::searchKeyPressed() {
    auto self = weak_from_this().lock();
    if (auto d = delegate()) d->searchBarSearchButtonClicked(*this);
}

// Leaves the text, the focus and the button as they are; what cancelling means is up to the
// delegate.
void SearchBar::cancelTapped() {
    auto self = weak_from_this().lock();
    if (auto d = delegate()) d->searchBarCancelButtonClicked(*this);
}

std::string SearchBar::describeContent() const {
    std::string out = " " + quoteForDescription(field_->text());
    // The placeholder is listed only while the field is empty.
    if (field_->text().empty() && !field_->placeholder().empty())
        out += " placeholder=" + quoteForDescription(field_->placeholder());
    if (isFirstResponder()) out += " (editing)";
    if (showsCancelButton()) out += " (cancel button)";
    return out;
}

void SearchBar::registerInterfaceClass(ViewClassRegistry& registry) {
    // The cancel button needs a small function of its own because its setter takes a second
    // argument, and a default argument does not carry over to a member pointer.
    ViewClassBuilder<SearchBar>("SearchBar", "View")
        .string("text", &SearchBar::setText)
        .string("placeholder", &SearchBar::setPlaceholder)
        .boolean("showsCancelButton",
                 [](SearchBar& bar, bool shown) { bar.setShowsCancelButton(shown, false); })
        .registerIn(registry);
}

}  // namespace platform
