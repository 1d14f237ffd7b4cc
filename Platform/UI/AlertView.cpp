/*
 * Runs a modal message from show to dismissal, keeping apart whether it is showing and whether it
 * is on screen, which also needs its screen uncovered. show() hands the alert to the application,
 * and screenMoved() later compares isOnScreen() with wasOnScreen_ to move the keyboard. untold_
 * holds the notification back until the alert is seen. The delegate is called directly, in the
 * order clicked, will dismiss, did dismiss.
 */
#include "Platform/UI/AlertView.h"

#include <algorithm>
#include <atomic>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/ScreenOrder.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextMeasure.h"
#include "Platform/UI/ViewController.h"

namespace platform {

namespace {

// Numbers start at 1, so the 0 an AlertViewShown starts with belongs to no alert. The counter is
// atomic because the constructor does not check for the main thread.
std::uint64_t nextNumber() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

}  // namespace

AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
                     std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : View(Rect::make(0, 0, 284, 141)),
      number_(nextNumber()),
      title_(std::move(title)),
      message_(std::move(message)),
      delegate_(std::move(delegate)) {
    // The cancel button comes first: "Cancel" with others "Retry" and "Quit" gives 0, 1 and 2.
    // Without it the first other title is 0 and cancelIndex_ stays -1.
    if (cancelButtonTitle) {
        buttons_.push_back(std::move(*cancelButtonTitle));
        cancelIndex_ = 0;
    }
    for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
}

void AlertView::setTitle(std::string t) {
    assertMainThread();
    if (t == title_) return;
    title_ = std::move(t);
    // Nothing to tell before show(), which marks the alert untold and so posts the words it has by
    // then.
    if (!showing_) return;
    if (isOnScreen()) {
        postShown();
    } else {
        untold_ = true;
    }
}

// Works as setTitle does. Several changes made off screen are told once, with the latest words.
void AlertView::setMessage(std::string m) {
    assertMainThread();
    if (m == message_) return;
    message_ = std::move(m);
    if (!showing_) return;
    if (isOnScreen()) {
        postShown();
    } else {
        untold_ = true;
    }
}

// Only records the screen. An alert already showing takes or gives up the keyboard at the next
// screenMoved().
void AlertView::setScreen(const std::shared_ptr<ViewController>& screen) {
    assertMainThread();
    ofScreen_ = static_cast<bool>(screen);
    screen_ = screen;
    screenId_ = screen.get();
}

bool AlertView::isOnScreen() const {
    if (!showing_) return false;
    if (!ofScreen_) return true;
    auto screen = screen_.lock();
    return screen && ScreenOrder::isUncovered(*screen);
}

void AlertView::postShown() {
    // Cleared before posting, so that if an observer changes the words of an alert now off screen,
    // the new mark is not wiped out.
    untold_ = false;
    NotificationCenter::defaultCenter().postNotificationName(
        kShownNotification, AlertViewShown{number_, className(), title_, message_});
}

void AlertView::cameOnScreen() {
    wasOnScreen_ = true;
    // It takes the keyboard away from the screen below it.
    auto& app = Application::sharedApplication();
    // A field of the alert's own is not made to resign; only one from outside loses the keyboard.
    if (auto field = app.firstResponder();
        field && std::none_of(fields_.begin(), fields_.end(), [&](const auto& f) { return f == field; }))
        field->resignFirstResponder();
    if (!fields_.empty()) fields_[0]->becomeFirstResponder();
    if (untold_) postShown();
}

void AlertView::screenMoved() {
    if (!showing_) return;
    const bool onScreen = isOnScreen();
    // Acts on a change only, so repeated calls while the alert stays in sight do not move the
    // keyboard back to the first field.
    if (onScreen == wasOnScreen_) return;
    if (onScreen) {
        cameOnScreen();
        return;
    }
    wasOnScreen_ = false;
    for (auto& field : fields_) {
        if (field->isFirstResponder()) field->resignFirstResponder();
    }
}

// Drops the old fields first, so setting a style twice does not double them. The fields sit at y 0
// until show() places them, which is why the style comes before it.
void AlertView::setAlertViewStyle(AlertViewStyle style) {
    style_ = style;
    for (auto& field : fields_) field->removeFromSuperview();
    fields_.clear();
    if (style != AlertViewStyle::LoginAndPasswordInput) return;
    for (int i = 0; i < 2; ++i) {
        auto field = std::make_shared<TextField>(Rect::make(16, 0, frame().width() - 32, 30));
        field->setPlaceholder(i == 0 ? "Login" : "Password");
        field->setSecureTextEntry(i == 1);
        field->setBorderStyle(TextBorderStyle::RoundedRect);
        field->setFontSize(15);
        addSubview(field);
        fields_.push_back(field);
    }
    // Weak, so the first field's action does not keep the second alive after a change of style.
    std::weak_ptr<TextField> password = fields_[1];
    fields_[0]->addAction(ControlEventEditingDidEndOnExit, [password](Control&) {
        if (auto next = password.lock()) next->becomeFirstResponder();
    });
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(fields_.size())) return nullptr;
    return fields_[static_cast<std::size_t>(index)];
}

int AlertView::addButtonWithTitle(std::string title) {
    buttons_.push_back(std::move(title));
    return static_cast<int>(buttons_.size()) - 1;
}

std::string AlertView::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return buttons_[static_cast<std::size_t>(index)];
}

// With a cancel button at 0 this is 1; without one it is 0.
int AlertView::firstOtherButtonIndex() const {
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i != cancelIndex_) return i;
    }
    return -1;
}

int AlertView::indexOfButtonTitled(const std::string& title) const {
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (buttons_[static_cast<std::size_t>(i)] == title) return i;
    }
    return -1;
}

void AlertView::show() {
    assertMainThread();
    if (showing_) return;
    showing_ = true;
    if (!fields_.empty()) {
        // Below the title and the message, as the box lays them out.
        const double textWidth = std::max(1.0, frame().width() - 32);
        // With a title 21 high and a message 16 high, y becomes 20 + 25 + 20 = 65, so the fields
        // stand at 69 and 103. With neither text they stand at 24 and 58.
        double y = 20;
        if (!title_.empty()) y += TextMeasure::sizeOfText(title_, 17, textWidth, 0, true).height + 4;
        if (!message_.empty()) y += TextMeasure::sizeOfText(message_, 13, textWidth).height + 4;
        for (auto& field : fields_) {
            field->setFrame(Rect::make(16, y + 4, frame().width() - 32, 30));
            y += 34;
        }
    }
    auto& app = Application::sharedApplication();
    setCenter(app.screenBounds().center());
    // Both are set before the application learns of the alert, so that a screenMoved() from there
    // would see a new one. cameOnScreen posts only while untold_ is set, so the words are not told
    // twice.
    untold_ = true;
    wasOnScreen_ = false;
    app.alertDidShow(std::static_pointer_cast<AlertView>(shared_from_this()));
    // Shown for a screen that is covered, it comes on screen with it.
    if (isOnScreen()) cameOnScreen();
}

bool AlertView::clickButtonAtIndex(int index) {
    assertMainThread();
    if (!showing_ || index < 0 || index >= numberOfButtons()) return false;
    // The delegate may let the alert go during the click. If it also dismisses it, the dismissal
    // below does nothing and the click still returns true.
    auto self = shared_from_this();
    if (auto d = delegate()) d->alertViewClickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
    return true;
}

void AlertView::dismissWithClickedButtonIndex(int index, bool) {
    assertMainThread();
    if (!showing_) return;
    auto self = shared_from_this();
    if (auto d = delegate()) d->alertViewWillDismissWithButtonIndex(*this, index);
    // The delegate's first call still finds the alert showing; from here isOnScreen() is false,
    // before the keyboard and the application's list are dealt with.
    showing_ = false;
    for (auto& field : fields_) {
        if (field->isFirstResponder()) field->resignFirstResponder();
    }
    Application::sharedApplication().alertDidHide(this);
    // Looked up afresh, as the delegate may have been replaced or have died since the first call.
    if (auto d = delegate()) d->alertViewDidDismissWithButtonIndex(*this, index);
}

std::string AlertView::describeContent() const {
    std::string out = " " + quoteForDescription(title_);
    // An empty message is left out, while the title is written even when empty.
    if (!message_.empty()) out += " " + quoteForDescription(message_);
    out += " buttons=[";
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (i) out += ", ";
        out += quoteForDescription(buttons_[i]);
    }
    return out + "]";
}

}  // namespace platform
