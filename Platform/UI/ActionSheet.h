#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/View.h"

namespace platform {

class ActionSheet;
class PopoverController;
class PopoverControllerDelegate;
class ViewController;

class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(ActionSheet&, int /*buttonIndex*/) {}
    // After the sheet has gone: the button chosen, or -1 when it went away
    // without one (a tap outside the tablet's popover).
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet&, int /*buttonIndex*/) {}
};

// A choice of actions: a title and buttons, the destructive one first, then
// the others in order, then the cancel button. On a phone it rises from the
// bottom of the view it is shown in, over a dim cover, and only its buttons
// take input; on a tablet it is a popover pointing at the bar button or
// rectangle it was shown from, and a tap outside dismisses it with -1 (a
// sheet shown in a view on a tablet points at the view's centre). The
// application keeps a shown sheet (frontSheet) until it is dismissed; the
// delegate hears of the dismissal after the current turn of the main loop.
// Make it with std::make_shared. Main thread only.
class ActionSheet : public View {
public:
    ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                std::optional<std::string> cancelButtonTitle,
                std::optional<std::string> destructiveButtonTitle,
                std::vector<std::string> otherButtonTitles);
    ~ActionSheet() override;
    std::string className() const override { return "ActionSheet"; }
    void draw(DrawContext& context) const override;

    const std::string& title() const { return title_; }
    std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }
    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    int destructiveButtonIndex() const { return destructiveIndex_; }

    void showInView(const std::shared_ptr<View>& view);
    void showFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated);
    bool isVisible() const { return visible_; }
    // The screen the sheet asks for, set before it shows: the sheet stands
    // on screen only while that screen stands uncovered
    // (ScreenOrder::isUncovered). A screen covered takes it (a phone's
    // sheet with its cover) out of sight and reach, and has it in front
    // again when shown again; a screen gone takes it with it, its delegate
    // hearing the cancel index (Application::screensMoved).
    void setScreen(const std::shared_ptr<ViewController>& screen);
    // Shown, and of no screen or of one that stands uncovered.
    bool isOnScreen() const;
    // The user's choice; false when not shown, out of range, or the cancel
    // button of a sheet in a popover (not shown there).
    bool clickButtonAtIndex(int index);
    // The program's dismissal (the delegate hears of it with that index).
    void dismissWithClickedButtonIndex(int index, bool animated);

    // The sheet on screen now, if any (isOnScreen).
    static std::shared_ptr<ActionSheet> frontSheet();
    // Whether `view` is the cover of a phone's sheet whose screen is
    // covered: what is on screen leaves it out (ScreenOrder::overlays).
    static bool isCoverStandingAside(const View& view);
    // Dismisses, with its cancel index, every sheet shown whose screen no
    // layer holds any more.
    static void dismissSheetsOfGoneScreens();
    // Whether a sheet of a screen is shown.
    static bool anyOfAScreen();
    // The sheet shown in that tablet's popover, if any.
    static std::shared_ptr<ActionSheet> sheetShownIn(const PopoverController& popover);
    // The tablet's popover that holds it (nothing on phones).
    std::shared_ptr<PopoverController> popover() const { return popover_; }
    // Whether it stands in a popover (a tablet) rather than at the bottom of
    // the window; the cancel button is not shown there and is no choice.
    bool isInPopover() const { return static_cast<bool>(popover_); }
    // The index of the button with this title among those shown, or -1.
    int indexOfShownButtonTitled(const std::string& title) const;
    // Where it stands: this far from the window's sides and bottom on a
    // phone, and this wide in a tablet's popover.
    static constexpr double kMargin = 8;
    static constexpr double kPopoverWidth = 272;
    // Forgets every sheet shown without telling their delegates
    // (Application::reset).
    static void forgetShownSheets();

protected:
    std::string describeContent() const override;

private:
    // Hears the tablet's popover go away by a tap outside it.
    class PopoverWatch;
    void showOverWindow(View& window);
    void showInPopover(const std::function<bool(PopoverController&)>& present);
    void noteShown();
    // Takes the sheet off the screen; false when it was not on it.
    bool takeOffScreen();
    void tellDismissed(int index);
    void popoverWasDismissedByUser();
    std::shared_ptr<View> popoverContent();

    std::string title_;
    std::weak_ptr<ActionSheetDelegate> delegate_;
    std::vector<std::string> buttons_;
    int cancelIndex_ = -1;
    int destructiveIndex_ = -1;
    bool visible_ = false;
    std::shared_ptr<PopoverController> popover_;
    std::shared_ptr<PopoverControllerDelegate> popoverDelegate_;
    std::shared_ptr<View> cover_;
    bool ofScreen_ = false;
    std::weak_ptr<ViewController> screen_;
};

}  // namespace platform
