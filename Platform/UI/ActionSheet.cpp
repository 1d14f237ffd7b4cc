/*
 * Shows a list of buttons and reports the choice to a delegate. Showing goes one of two ways, over
 * a dim cover in a window or in a tablet's popover, and both end in noteShown, which puts the
 * sheet in a static list that owns it from then on. Clicks, program dismissals and taps outside
 * the popover meet in takeOffScreen; it succeeds once per showing, so one dismissal is queued for
 * the delegate. Sheets tied to a screen stay in the list while it is covered, and isOnScreen
 * filters them out. forgetShownSheets goes round this path and tells no delegate.
 */
#include "Platform/UI/ActionSheet.h"

#include <algorithm>

#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Runtime/MainThread.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/Render/RenderParts.h"
#include "Platform/UI/ScreenOrder.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"

namespace platform {

namespace {

// The sheets on screen, oldest first: the application keeps a shown sheet
// alive until it goes, as the device does, so a caller need not hold it.
std::vector<std::shared_ptr<ActionSheet>>& shownSheets() {
    // Made on first use and guarded by no lock, which is why the callers keep to the main thread.
    static std::vector<std::shared_ptr<ActionSheet>> sheets;
    return sheets;
}

// The dim cover over the whole window of a phone; the sheet stands at its
// bottom, as wide as the window less the margins, however the window turns.
class SheetCover : public View {
public:
    explicit SheetCover(Rect frame) : View(frame) {
        setBackgroundColor(render::kDimming);
        setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    }
    // The width comes first, because the layout's height is worked out for that width. In a window
    // 320 wide and 480 high the sheet is 304 wide; if that makes it 200 high, its top is at 480 -
    // 8 - 200 = 272.
    void layoutSubviews() override {
        for (const auto& child : subviews()) {
            const auto* sheet = dynamic_cast<const ActionSheet*>(child.get());
            if (!sheet) continue;
            // A window narrower than both margins gives 0, not a negative width.
            const double width = std::max(0.0, bounds().width() - 2 * ActionSheet::kMargin);
            const double height = render::actionSheetLayout(*sheet, width).height;
            child->setFrame(Rect::make(ActionSheet::kMargin,
                                       bounds().height() - ActionSheet::kMargin - height, width, height));
        }
    }
};

// The view itself counts, so a window passed in is returned. Null comes back for a null view and
// for one that hangs in no window.
View* windowOf(View* view) {
    for (View* v = view; v; v = v->superview()) {
        if (dynamic_cast<Window*>(v)) return v;
    }
    return nullptr;
}

// Where a point of a view lies in its window (or its outermost view).
double windowY(const View& view, double y) {
    // Each step adds the frame's top within its parent: y 20 in a view at 100, inside a window at
    // 0, gives 120.
    for (const View* v = &view; v; v = v->superview()) y += v->frame().minY();
    return y;
}

}  // namespace

// Passes the popover's dismissal on to the sheet. The sheet owns this object through
// popoverDelegate_, so it holds the sheet weakly; a strong pointer would make the two keep each
// other alive.
class ActionSheet::PopoverWatch : public PopoverControllerDelegate {
public:
    explicit PopoverWatch(std::weak_ptr<View> sheet) : sheet_(std::move(sheet)) {}
    void popoverControllerDidDismissPopover(PopoverController&) override {
        // The cast holds because showInPopover, which makes the watch, passes the sheet's own weak
        // pointer.
        if (auto sheet = sheet_.lock()) static_cast<ActionSheet&>(*sheet).popoverWasDismissedByUser();
    }

private:
    std::weak_ptr<View> sheet_;
};

ActionSheet::ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle,
                         std::optional<std::string> destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), delegate_(std::move(delegate)) {
    // The order of these steps fixes the indexes. Destructive "Delete", others "Copy" and "Move"
    // and cancel "Cancel" become 0, 1, 2 and 3, with destructiveIndex_ 0 and cancelIndex_ 3. A
    // title not given leaves its index at -1.
    if (destructiveButtonTitle) {
        destructiveIndex_ = 0;
        buttons_.push_back(std::move(*destructiveButtonTitle));
    }
    for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
    if (cancelButtonTitle) {
        // Read before the push, so the count is the index the cancel button is about to get.
        cancelIndex_ = numberOfButtons();
        buttons_.push_back(std::move(*cancelButtonTitle));
    }
}

ActionSheet::~ActionSheet() = default;

// An index out of range gives an empty string, so the -1 of an absent cancel button can be passed
// in.
std::string ActionSheet::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return buttons_[static_cast<std::size_t>(index)];
}

int ActionSheet::indexOfShownButtonTitled(const std::string& title) const {
    for (int i = 0; i < numberOfButtons(); ++i) {
        // The cancel button has no row in a popover, so its title must not be found there. Among
        // equal titles the lowest index wins.
        if (isInPopover() && i == cancelIndex_) continue;
        if (buttons_[static_cast<std::size_t>(i)] == title) return i;
    }
    return -1;
}

void ActionSheet::showInView(const std::shared_ptr<View>& view) {
    assertMainThread();
    if (visible_) return;
    auto& app = Application::sharedApplication();
    if (DeviceState::current().isPad()) {
        // Without a view, the popover points at the middle of the key window.
        const std::shared_ptr<View> anchor = view ? view : app.keyWindow();
        // Capturing by reference works because showInPopover calls this before it returns.
        showInPopover([&](PopoverController& popover) {
            const Rect b = anchor->bounds();
            // Towards the side of the screen with more room, so the panel is
            // not cut at the screen's edge.
            const bool lower = windowY(*anchor, b.midY()) > app.screenBounds().midY();
            // The target is an empty rectangle at the view's centre. On a screen 1024 high, a
            // centre at 700 lies below 512, so the arrow points down and the panel stands above
            // it.
            return popover.presentPopoverFromRect(Rect::make(b.midX(), b.midY(), 0, 0), anchor,
                                                  lower ? PopoverArrowDirectionDown : PopoverArrowDirectionUp,
                                                  true);
        });
        return;
    }
    // A view that is null or in no window falls back to the key window, which must exist by then.
    View* window = view ? windowOf(view.get()) : nullptr;
    showOverWindow(window ? *window : *app.keyWindow());
}

void ActionSheet::showFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated) {
    assertMainThread();
    if (visible_) return;
    if (DeviceState::current().isPad()) {
        showInPopover([&](PopoverController& popover) {
            return popover.presentPopoverFromBarButtonItem(item, PopoverArrowDirectionAny, animated);
        });
        return;
    }
    // A phone shows it at the bottom of the window, whatever it came from.
    showOverWindow(*Application::sharedApplication().keyWindow());
}

// The sheet has to be in the cover, and the cover in the window, before the layout runs, since the
// cover's layoutSubviews is what gives the sheet its frame. The sheet must already be owned by a
// shared_ptr.
void ActionSheet::showOverWindow(View& window) {
    cover_ = std::make_shared<SheetCover>(window.bounds());
    cover_->addSubview(shared_from_this());
    window.addSubview(cover_);
    cover_->layoutIfNeeded();
    noteShown();
}

void ActionSheet::showInPopover(const std::function<bool(PopoverController&)>& present) {
    auto content = std::make_shared<ViewController>();
    // popover_ is not set yet, so isInPopover() still answers false while the content is built.
    auto view = popoverContent();
    content->setView(view);
    auto popover = std::make_shared<PopoverController>(content);
    popover->setPopoverContentSize(view->frame().size);
    auto watch = std::make_shared<PopoverWatch>(weak_from_this());
    popover->setDelegate(watch);
    // Set before it shows: the popover's appearance may already ask.
    popover_ = popover;
    popoverDelegate_ = watch;
    // A popover that could not be presented leaves no trace: visible_ is still false and the sheet
    // is not in the list, so it may be shown again later.
    if (!present(*popover)) {
        popover_.reset();
        popoverDelegate_.reset();
        return;
    }
    noteShown();
}

// Builds the panel from plain views and buttons instead of placing the sheet itself in the
// popover. Its frame is the size showInPopover gives the popover.
std::shared_ptr<View> ActionSheet::popoverContent() {
    const render::ActionSheetLayout layout = render::actionSheetLayout(*this, kPopoverWidth, false);
    auto content = std::make_shared<View>(Rect::make(0, 0, kPopoverWidth, layout.height));
    content->setBackgroundColor(Color{255, 255, 255, 255});
    if (!title_.empty()) {
        auto label = std::make_shared<Label>(layout.title);
        label->setText(title_);
        label->setFontSize(render::kActionSheetTitleSize);
        label->setTextColor(render::kActionSheetTitle);
        label->setTextAlignment(TextAlignment::Center);
        label->setNumberOfLines(0);
        content->addSubview(label);
    }
    // The buttons hold the sheet weakly, or the popover's content would keep alive the sheet that
    // holds the popover.
    std::weak_ptr<View> weak = weak_from_this();
    for (int i = 0; i < numberOfButtons(); ++i) {
        const Rect row = layout.buttons[static_cast<std::size_t>(i)];
        // A row without height is left out, but i still counts it, so each button reports its
        // index in buttons_.
        if (row.height() <= 0) continue;
        // The line marks the top of a row, and a row at the panel's very top needs none: rows at 0
        // and 44 get one line, at 44.
        if (row.minY() > 0) {
            auto line = std::make_shared<View>(Rect::make(0, row.minY(), row.width(), 0.5));
            line->setBackgroundColor(render::kSeparator);
            content->addSubview(line);
        }
        auto button = std::make_shared<Button>(row, ButtonType::System);
        button->setTitleForState(buttons_[static_cast<std::size_t>(i)], ControlStateNormal);
        button->titleLabel().setFontSize(render::kActionSheetButtonSize);
        if (i == destructiveIndex_) button->setTitleColorForState(render::kDestructive, ControlStateNormal);
        button->addAction(ControlEventTouchUpInside, [weak, i](Control&) {
            if (auto sheet = weak.lock()) static_cast<ActionSheet&>(*sheet).clickButtonAtIndex(i);
        });
        content->addSubview(button);
    }
    return content;
}

// From here the list keeps the sheet alive, even if the caller drops its own pointer.
void ActionSheet::noteShown() {
    visible_ = true;
    shownSheets().push_back(std::static_pointer_cast<ActionSheet>(shared_from_this()));
}

bool ActionSheet::takeOffScreen() {
    if (!visible_) return false;
    // The list may hold the last reference, so this one keeps the sheet alive through the rest of
    // the method.
    auto self = shared_from_this();
    // Cleared before anything is taken down: if dismissing the popover calls back into the sheet,
    // the second takeOffScreen returns false and no second dismissal is told.
    visible_ = false;
    auto& sheets = shownSheets();
    sheets.erase(std::remove(sheets.begin(), sheets.end(), self), sheets.end());
    if (cover_) {
        removeFromSuperview();
        cover_->removeFromSuperview();
        cover_.reset();
    }
    // Moving the pointer out first means isInPopover() is already false while the popover goes
    // away.
    if (auto popover = std::move(popover_)) popover->dismissPopoverAnimated(true);
    popoverDelegate_.reset();
    return true;
}

void ActionSheet::tellDismissed(int index) {
    auto self = std::static_pointer_cast<ActionSheet>(shared_from_this());
    // As the device does once the sheet has slid away: never inside the
    // call that chose the button.
    dispatchAsyncMain([self, index] {
        // The block owns the sheet until it has run, but the delegate is looked up only now, so
        // one that died in the meantime is skipped.
        if (auto d = self->delegate()) d->actionSheetDidDismissWithButtonIndex(*self, index);
    });
}

// The delegate hears of the click at once, with the sheet still shown, and of the dismissal in a
// later turn. If it dismisses the sheet itself during the click, its index is the one reported and
// the dismissal below does nothing.
bool ActionSheet::clickButtonAtIndex(int index) {
    assertMainThread();
    if (!visible_ || index < 0 || index >= numberOfButtons()) return false;
    if (isInPopover() && index == cancelIndex_) return false;
    // The delegate may dismiss the sheet and so remove it from the list; this keeps it alive until
    // the method ends.
    auto self = shared_from_this();
    if (auto d = delegate()) d->actionSheetClickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
    return true;
}

// The index is passed on unchecked, so -1 is allowed. The flag for animation has no effect.
void ActionSheet::dismissWithClickedButtonIndex(int index, bool) {
    assertMainThread();
    if (takeOffScreen()) tellDismissed(index);
}

void ActionSheet::popoverWasDismissedByUser() {
    if (takeOffScreen()) tellDismissed(-1);
}

void ActionSheet::setScreen(const std::shared_ptr<ViewController>& screen) {
    assertMainThread();
    // Kept apart from screen_, because an expired weak pointer looks like one never set. A sheet
    // whose screen has died must count as off screen, a sheet of no screen as on it.
    ofScreen_ = static_cast<bool>(screen);
    screen_ = screen;
}

bool ActionSheet::isOnScreen() const {
    if (!visible_) return false;
    if (!ofScreen_) return true;
    auto screen = screen_.lock();
    return screen && ScreenOrder::isUncovered(*screen);
}

std::shared_ptr<ActionSheet> ActionSheet::frontSheet() {
    assertMainThread();
    const auto& sheets = shownSheets();
    // Newest first, passing over sheets whose screen is covered: with an older sheet in sight and
    // a newer one covered, the older is the front one.
    for (auto it = sheets.rbegin(); it != sheets.rend(); ++it) {
        if ((*it)->isOnScreen()) return *it;
    }
    return nullptr;
}

bool ActionSheet::isCoverStandingAside(const View& view) {
    for (const auto& sheet : shownSheets()) {
        // A sheet in a popover has a null cover_, which matches no view.
        if (sheet->cover_.get() == &view) return !sheet->isOnScreen();
    }
    return false;
}

bool ActionSheet::anyOfAScreen() {
    const auto& sheets = shownSheets();
    return std::any_of(sheets.begin(), sheets.end(), [](const auto& sheet) { return sheet->ofScreen_; });
}

void ActionSheet::dismissSheetsOfGoneScreens() {
    assertMainThread();
    // A copy, since each dismissal below erases from the shared list and would invalidate the
    // loop's iterator.
    const auto sheets = shownSheets();
    for (const auto& sheet : sheets) {
        if (!sheet->ofScreen_) continue;
        const auto screen = sheet->screen_.lock();
        // A screen that is merely covered is still held by a layer, so its sheet stays.
        if (screen && ScreenOrder::holds(*screen)) continue;
        Log::info(LogCategory::App, "the action sheet \"" + sheet->title_ + "\" of " +
                                        (screen ? screen->className() : std::string("a screen let go")) +
                                        " went with its screen");
        // Dismissed directly, not clicked, because clickButtonAtIndex refuses the cancel button in
        // a popover. The delegate hears -1 if the sheet has no cancel button.
        sheet->dismissWithClickedButtonIndex(sheet->cancelIndex_, false);
    }
}

std::shared_ptr<ActionSheet> ActionSheet::sheetShownIn(const PopoverController& popover) {
    assertMainThread();
    for (const auto& sheet : shownSheets()) {
        if (sheet->popover_.get() == &popover) return sheet;
    }
    return nullptr;
}

void ActionSheet::forgetShownSheets() {
    // The sheets move to a local list, which keeps them alive while they are taken apart; the
    // shared list is empty before the first one is touched.
    auto sheets = std::move(shownSheets());
    shownSheets().clear();
    for (const auto& sheet : sheets) {
        sheet->visible_ = false;
        sheet->removeFromSuperview();
        if (sheet->cover_) sheet->cover_->removeFromSuperview();
        sheet->cover_.reset();
        // The popover is only let go here, not dismissed as in takeOffScreen.
        sheet->popover_.reset();
        sheet->popoverDelegate_.reset();
    }
}

std::string ActionSheet::describeContent() const {
    std::string out = " " + quoteForDescription(title_) + " buttons=[";
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i) out += ", ";
        out += quoteForDescription(buttons_[static_cast<std::size_t>(i)]);
        // An index of -1 equals no i, so a sheet without such a button gets no mark.
        if (i == destructiveIndex_) out += " (destructive)";
        if (i == cancelIndex_) out += " (cancel)";
    }
    return out + "]";
}

}  // namespace platform
