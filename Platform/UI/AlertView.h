#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/AlertViewDelegate.h"
#include "Platform/UI/View.h"

namespace platform {

class TextField;
class ViewController;

// What an alert asks besides a button: nothing, or a user name and a
// password (two fields; the return key in the first moves to the second).
enum class AlertViewStyle { Default, LoginAndPasswordInput };

// What an alert showed, as it showed it: the payload of
// AlertView::kShownNotification, values that hold whatever becomes of the
// alert.
struct AlertViewShown {
    std::uint64_t alert = 0;  // its number()
    std::string className;    // a wait box tells itself apart by it
    std::string title;
    std::string message;
};

// A modal message with buttons. show() puts it on the application's list of
// alerts shown (where tests and the runner answer it); a click or a
// dismissal takes it off. With a cancel title, the cancel button is index 0
// and the other titles follow. Subclasses may add views of their own (a
// wait box adds a spinner).
//
// An alert is the application's own, in front of whatever is shown, or a
// screen's (setScreen: the wait box of the screen's work, a failure of
// it, a question it asks): that one stands on screen only while its
// screen stands uncovered, as what is on screen lists it (ScreenOrder). A
// screen covered (a screen pushed over it, a pane hidden, a sheet it
// presents) takes its alerts out of sight and out of reach with it, and
// has them in front again when it is shown again; a screen gone takes
// them with it (Application::screensMoved dismisses them).
class AlertView : public View {
public:
    // Posted (main thread) each time an alert comes on screen, and each
    // time one on screen takes a new title or message (a wait box telling
    // what it waits for now), with an AlertViewShown as its payload: an
    // alert may be gone again before anyone looks at the screen, and the
    // runner tells a person of every one as it shows. One shown (or given
    // new words) for a screen that is covered is told when it is seen, as
    // its screen is shown again.
    static constexpr const char* kShownNotification = "AlertViewShown";

    AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
              std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles);
    std::string className() const override { return "AlertView"; }
    void draw(DrawContext& context) const override;

    // Each alert's own number, never reused in a run: alerts told apart
    // without holding them.
    std::uint64_t number() const { return number_; }
    const std::string& title() const { return title_; }
    void setTitle(std::string t);
    const std::string& message() const { return message_; }
    void setMessage(std::string m);
    void setDelegate(std::weak_ptr<AlertViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }

    AlertViewStyle alertViewStyle() const { return style_; }
    // Makes the fields of the style (set it before show()).
    void setAlertViewStyle(AlertViewStyle style);
    // The style's fields: 0 the user name ("Login"), 1 the password
    // ("Password", secure); nothing for another index or style.
    std::shared_ptr<TextField> textFieldAtIndex(int index) const;

    int addButtonWithTitle(std::string title);
    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    // "" for an index out of range.
    std::string buttonTitleAtIndex(int index) const;
    // -1 when there is no cancel button.
    int cancelButtonIndex() const { return cancelIndex_; }
    // -1 when there is no other button.
    int firstOtherButtonIndex() const;
    // The index of the first button with this title, or -1.
    int indexOfButtonTitled(const std::string& title) const;

    // The screen the alert speaks for, set before or while it shows;
    // nothing makes it the application's own again.
    void setScreen(const std::shared_ptr<ViewController>& screen);
    // Whether it speaks for `screen` (also while that screen is being let
    // go, when no pointer to it can be had any more).
    bool isOfScreen(const ViewController& screen) const { return ofScreen_ && screenId_ == &screen; }
    bool hasScreen() const { return ofScreen_; }
    // Its screen while that lives.
    std::shared_ptr<ViewController> screen() const { return screen_.lock(); }

    // Shows the alert in front of every other (a second show of an alert
    // shown changes nothing).
    void show();
    // Shown and not dismissed since, whether or not its screen is shown.
    bool isShowing() const { return showing_; }
    // Shown, and of no screen or of a screen that stands uncovered: what
    // is on screen lists it, draws it and hands it the user's input.
    bool isOnScreen() const;
    // Follows what became of its screen (Application::screensMoved): come
    // on screen, it is told (when it was not yet, or has new words) and its
    // first field takes the keyboard; gone off it, its fields let the
    // keyboard go, so that no key reaches an alert out of sight.
    void screenMoved();
    // The user's choice: the click, then the dismissal. Refused (false)
    // when the alert is not on screen or the index is out of range.
    bool clickButtonAtIndex(int index);
    // Takes the alert away as if the button had been chosen, telling the
    // delegate only of the dismissal. Does nothing when not on screen.
    void dismissWithClickedButtonIndex(int index, bool animated);

protected:
    std::string describeContent() const override;

private:
    // Tells who listens that the alert shows, or shows new words.
    void postShown();
    // What an alert does as it comes on screen: the screen's keyboard
    // goes, the first field takes it, and who listens is told.
    void cameOnScreen();

    std::uint64_t number_;
    std::string title_;
    std::string message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::vector<std::string> buttons_;
    int cancelIndex_ = -1;
    bool showing_ = false;
    // On screen when it last came on or went off it.
    bool wasOnScreen_ = false;
    // Shown or given new words while off screen: told when seen.
    bool untold_ = false;
    bool ofScreen_ = false;
    std::weak_ptr<ViewController> screen_;
    // Its screen's identity, never followed: told apart while the screen
    // is let go.
    const ViewController* screenId_ = nullptr;
    AlertViewStyle style_ = AlertViewStyle::Default;
    std::vector<std::shared_ptr<TextField>> fields_;
};

}  // namespace platform
