/*
 * Plays a user's actions on the running screen: taps, touches, keys, swipes, scrolls and the
 * device's own buttons. Most actions first find their target among what is shown now, with an
 * alert or a view laid over the window taking precedence over the front layer, then check that it
 * takes input, then call it and report an InputResult. A finger held down is the one state kept
 * between calls: touchDown sets it, touchMove reads it, and touchUp or forgetTouch clears it.
 * Targets are held by shared pointers where their handlers may drop them from the tree.
 */
#include "Platform/UI/ScreenInput.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Control.h"
#include "Platform/UI/GestureRecognizer.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/ScreenOrder.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Web/WebView.h"

namespace platform {

namespace {

// Front-most first: a view's subviews are in front of it, later ones in
// front of earlier ones.
View* findShown(View& view, const std::function<bool(const View&)>& match) {
    // Leaves before the subviews are looked at, so a hidden view takes its whole subtree out of
    // the search.
    if (!view.isVisible()) return nullptr;
    // A table that moved or changed size since its last layout shows its
    // rows of now, as the screen would by the time a finger lands.
    if (auto* table = dynamic_cast<TableView*>(&view)) table->layoutVisibleRowsIfNeeded();
    const auto& subs = view.subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        // A subview wins over its parent when both match: with a button and the caption inside it
        // of the same label, the caption is found. Callers that need the button climb from there.
        if (View* found = findShown(**it, match)) return found;
    }
    return match(view) ? &view : nullptr;
}

// The recognisers of a view, copied: a handler may add or remove some.
std::vector<std::shared_ptr<LongPressGestureRecognizer>> recognizersOf(const View& view) {
    // Copying the shared pointers also keeps a recogniser alive when a handler removes it halfway
    // through the loop.
    return view.gestureRecognizers();
}

// Whether a tap on the view reaches something that answers it.
bool reachesTapHandler(const View& target) {
    // Starts at the view itself and climbs, as tapView does, so a plain label inside a button
    // counts. Whether the handler is enabled is not asked here; tapView reports that.
    for (const View* v = &target; v; v = v->superview()) {
        if (v->acceptsTap() || v->handlesTouches()) return true;
    }
    return false;
}

// Among views of one name, the one a person would tap: a caption that names
// the round button beside it is read as well, but only the button answers.
View* findTappable(View& root, const std::function<bool(const View&)>& match) {
    if (View* found = findShown(root, [&](const View& v) { return match(v) && reachesTapHandler(v); }))
        return found;
    // With no answering view the first plain match is still returned, so the caller can report
    // that the tap had no effect and not that the name was missing.
    return findShown(root, match);
}

// Gives a tap to the target or its nearest ancestor that answers one. A null target ends as
// NoEffect, since the climb finds no handler.
InputResult tapView(View* target) {
    View* handler = target;
    while (handler && !handler->acceptsTap() && !handler->handlesTouches()) handler = handler->superview();
    if (!handler) return InputResult::NoEffect;
    // Checked from the handler up to the root: one ancestor with interaction off stops the tap.
    // Views between the target and the handler are not asked, so a caption with interaction off
    // inside a button does not block it.
    for (View* v = handler; v; v = v->superview()) {
        if (!v->isUserInteractionEnabled()) return InputResult::NotInteractive;
    }
    if (auto* control = dynamic_cast<Control*>(handler); control && !control->isEnabled())
        return InputResult::NotInteractive;
    // The handler may take its own view off the screen; this reference keeps it alive until the
    // calls below are over.
    auto keep = handler->weak_from_this().lock();
    if (handler->handlesTouches()) {
        // A touch that begins and ends at once: too short for a long press.
        const auto recognizers = recognizersOf(*handler);
        // Recognisers hear of the touch before the view, both at its start and at its end. A view
        // that handles touches gets this pair of calls and not handleTap, even if it accepts taps
        // too.
        for (const auto& r : recognizers) r->touchBegan();
        handler->touchesBegan();
        for (const auto& r : recognizers) r->touchEnded();
        handler->touchesEnded();
        return InputResult::Done;
    }
    return handler->handleTap() ? InputResult::Done : InputResult::NoEffect;
}

// The view a finger rests on between touchDown and touchUp.
std::shared_ptr<View>& fingerView() {
    // Handed out by reference so that callers can set, swap or clear the one slot. Empty means no
    // finger is down.
    static std::shared_ptr<View> view;
    return view;
}

// A long press that began holds the finger: the view's touch was cancelled.
bool touchTakenByRecognizer(const View& view) {
    // One recogniser in either state is enough; those still waiting, or already finished, leave
    // the touch with the view.
    for (const auto& r : view.gestureRecognizers()) {
        if (r->state() == GestureRecognizerState::Began || r->state() == GestureRecognizerState::Changed)
            return true;
    }
    return false;
}

// What takes the fingers: the front layer of what is on screen, alerts
// aside (ScreenOrder): a popover, a sheet or the window's root.
struct InputLayer {
    // Null when nothing is on screen, which tapMatching and tapBarButton report as NotFound.
    std::shared_ptr<ViewController> top;
    // What the layer paints, back to front, each with every subview
    // (ScreenOrder::paintedViews): the top screen's view among them, with
    // what its containers lay over it (a banner on a stack's view).
    std::vector<std::shared_ptr<View>> views;
    // The navigation bars shown with it: of its stacks that show theirs
    // (a split view's panes both).
    std::vector<std::shared_ptr<NavigationController>> bars;
    // Decides how a miss is reported, see notFoundIn.
    bool popover = false;
};

InputLayer inputLayer() {
    InputLayer input;
    const auto layers = ScreenOrder::layers();
    const auto* front = ScreenOrder::frontLayer(layers);
    // With no layer the result stays empty: no views, no bars and a null top.
    if (!front) return input;
    input.top = front->top;
    input.views = ScreenOrder::paintedViews(*front);
    input.popover = front->kind == ScreenLayer::Kind::Popover;
    for (const auto& screen : front->screens) {
        auto nav = std::dynamic_pointer_cast<NavigationController>(screen);
        // Screens that are not navigation controllers give a null pointer from the cast and are
        // passed over. A hidden bar is left out, so its buttons cannot be tapped.
        if (nav && !nav->isNavigationBarHidden()) input.bars.push_back(std::move(nav));
    }
    return input;
}

// The front-most shown view of the layer's painted trees that matches, as
// `find` looks for it in one tree.
View* findInLayer(const InputLayer& input, const std::function<View*(View&)>& find) {
    // The list is back to front, so it is walked from its end, and the first tree with a match
    // settles the search.
    for (auto it = input.views.rbegin(); it != input.views.rend(); ++it) {
        if (View* found = find(**it)) return found;
    }
    return nullptr;
}

// Nothing there: for a popover in front, the finger's place was outside it.
InputResult notFoundIn(const InputLayer& input) {
    return input.popover ? InputResult::PopoverOpen : InputResult::NotFound;
}

// Finds the front-most shown view that matches, on the screen that takes
// input; reports why there is none. A view laid over the window takes every
// finger: what lies beneath it is out of reach.
InputResult findTarget(const std::function<bool(const View&)>& viewMatch, View*& found) {
    // The order of the checks is the order of what lies in front: alert, then overlay, then front
    // layer. Done is returned only with a view in `found`.
    assertMainThread();
    // Cleared first so that no early return leaves a caller with an older pointer.
    found = nullptr;
    auto& app = Application::sharedApplication();
    if (app.topAlert()) return InputResult::Blocked;
    if (auto overlay = app.frontOverlay()) {
        found = findShown(*overlay, viewMatch);
        // A miss in the overlay is Blocked and not NotFound: the view asked for may well exist
        // beneath it.
        return found ? InputResult::Done : InputResult::Blocked;
    }
    const auto input = inputLayer();
    // The result is a raw pointer and does not keep the view alive once the layer's shared
    // pointers go at return.
    found = findInLayer(input, [&](View& root) { return findShown(root, viewMatch); });
    if (found) return InputResult::Done;
    return notFoundIn(input);
}

InputResult tapMatching(const std::function<bool(const View&)>& viewMatch,
                        const std::function<bool(const BarButtonItem&)>& itemMatch) {
    assertMainThread();
    auto& app = Application::sharedApplication();
    if (auto alert = app.topAlert()) {
        // Only the alert's own fields take a finger besides its buttons.
        View* found = findTappable(*alert, viewMatch);
        // A miss beside the alert's own views is Blocked, and the screen beneath is not searched.
        return found ? tapView(found) : InputResult::Blocked;
    }
    if (auto overlay = app.frontOverlay()) {
        View* found = findTappable(*overlay, viewMatch);
        return found ? tapView(found) : InputResult::Blocked;
    }
    const auto input = inputLayer();
    if (!input.top) return InputResult::NotFound;
    // Both passes run over all trees of the layer. Using findTappable tree by tree would settle
    // for a dead caption in the front tree before reaching the button of that name in a tree
    // behind it.
    const auto tappable = [&](const View& v) { return viewMatch(v) && reachesTapHandler(v); };
    View* found = findInLayer(input, [&](View& root) { return findShown(root, tappable); });
    if (!found) found = findInLayer(input, [&](View& root) { return findShown(root, viewMatch); });
    // A matching view settles the tap whatever comes of it: bar buttons of the same name are tried
    // only when no view matches.
    if (found) return tapView(found);
    for (const auto& nav : input.bars) {
        // Left before right, in each bar in turn. The list holds its own shared pointers, so the
        // item outlives a tap that replaces the bar's buttons.
        for (const auto& item : {nav->leftBarItem(), nav->rightBarItem()}) {
            if (item && itemMatch(*item))
                return item->tap() ? InputResult::Done : InputResult::NotInteractive;
        }
    }
    return notFoundIn(input);
}

// True when the view and all its ancestors take input. A null view passes too, so callers check
// for one beforehand.
bool interactive(View* v) {
    for (; v; v = v->superview()) {
        if (!v->isUserInteractionEnabled()) return false;
    }
    return true;
}

// A key goes to the field being edited, unless an alert is in front; with
// no field being edited, to the web page last tapped when the page has it.
InputResult withFirstResponder(const std::function<bool(TextField&)>& key,
                               const std::function<bool(WebView&)>& pageKey = {}) {
    assertMainThread();
    auto& app = Application::sharedApplication();
    // May be null. The two checks below then count it as outside the alert or overlay, so an alert
    // blocks keys even with no field being edited.
    auto field = app.firstResponder();
    // An alert in front takes keys only for its own fields.
    if (auto alert = app.topAlert(); alert && !(field && field->isDescendantOfView(alert.get())))
        return InputResult::Blocked;
    // A field beneath a view laid over the window is out of reach.
    if (auto overlay = app.frontOverlay(); overlay && !(field && field->isDescendantOfView(overlay.get())))
        return InputResult::Blocked;
    // The page is asked only when the caller gave a page action. Without one, or with no focused
    // page, the answer is NoFirstResponder.
    if (!field) {
        auto page = pageKey ? WebView::focusedWebView() : nullptr;
        if (!page) return InputResult::NoFirstResponder;
        return pageKey(*page) ? InputResult::Done : InputResult::NoEffect;
    }
    return key(*field) ? InputResult::Done : InputResult::NoEffect;
}

// A view or a bar button found by label, kept alive for a touch.
struct TouchTarget {
    // After a successful search exactly one of view and item is meant to be used; tapTouchTarget
    // looks at the item first.
    std::shared_ptr<View> view;
    std::shared_ptr<BarButtonItem> item;
    // Copied when the target is found, so tapTogether can decide after the first tap without
    // asking the view or bar again.
    bool exclusive = false;
};

// Looks for a view first and then for a bar button, in the same order as tapMatching, but taps
// nothing.
InputResult findTouchTarget(std::string_view label, TouchTarget& out) {
    View* found = nullptr;
    const InputResult r = findTarget([&](const View& v) { return v.accessibilityLabel() == label; }, found);
    if (r == InputResult::Done) {
        out.view = found->weak_from_this().lock();
        out.exclusive = found->isExclusiveTouch();
        return r;
    }
    // Bars lie beneath an alert or overlay, so they are not searched when one is in the way. Other
    // misses go on to the bars.
    if (r == InputResult::Blocked) return r;
    for (const auto& nav : inputLayer().bars) {
        for (const auto& item : {nav->leftBarItem(), nav->rightBarItem()}) {
            if (item && item->accessibilityLabel() == label) {
                out.item = item;
                out.exclusive = nav->barButtonsExclusiveTouch();
                return InputResult::Done;
            }
        }
    }
    // No bar button either: the view search's own answer stands, which tells a plain miss from one
    // behind a popover.
    return r;
}

InputResult tapTouchTarget(const TouchTarget& target) {
    if (target.item) return target.item->tap() ? InputResult::Done : InputResult::NotInteractive;
    return tapView(target.view.get());
}

// A finger on a row of the front-most shown table (or of the table with the
// tag): the row is scrolled into view first, as a user would.
InputResult withTableRow(const IndexPath& ip, int tableTag, const std::function<bool(TableView&)>& act) {
    // Tag 0 means any table, so the front-most one is taken; another tag must match the table's
    // own.
    View* found = nullptr;
    if (auto r = findTarget(
            [&](const View& v) {
                return dynamic_cast<const TableView*>(&v) && (tableTag == 0 || v.tag() == tableTag);
            },
            found);
        r != InputResult::Done)
        return r;
    if (!interactive(found)) return InputResult::NotInteractive;
    auto keep = found->weak_from_this().lock();
    // Sound because the match above accepts only table views.
    auto* table = static_cast<TableView*>(found);
    // Only a row that exists is scrolled to. In a section of 3 rows, row 3 is not scrolled but
    // still goes to `act`, which has to answer for it.
    if (ip.row < table->numberOfRowsInSection(ip.section))
        table->scrollToRowAtIndexPath(ip, TableViewScrollPosition::None);
    return act(*table) ? InputResult::Done : InputResult::NoEffect;
}

// A finger lands on the view found, or the nearest one above it that takes
// touches (it handles them or carries a recogniser).
InputResult beginTouch(InputResult found, View* target) {
    // Callers hand over their search result unchecked; a miss is passed straight back and `target`
    // is not touched.
    if (found != InputResult::Done) return found;
    // Unlike tapView, a view that only accepts taps does not stop the climb, while one with a
    // recogniser does, since a held finger may become a long press.
    View* handler = target;
    while (handler && !handler->handlesTouches() && handler->gestureRecognizers().empty())
        handler = handler->superview();
    if (!handler) return InputResult::NoEffect;
    if (!interactive(handler)) return InputResult::NotInteractive;
    auto view = handler->weak_from_this().lock();
    // Stored before any handler runs, so one that asks for a move or forgets the touch finds the
    // slot filled. The local pointer keeps the view alive even if the slot is cleared meanwhile.
    fingerView() = view;
    for (const auto& r : recognizersOf(*view)) r->touchBegan();
    view->touchesBegan();
    return InputResult::Done;
}

}  // namespace

// Tries views and bar buttons by label first, then the segments of segmented controls by title.
InputResult ScreenInput::tap(std::string_view label) {
    if (label.empty()) return InputResult::NotFound;  // every unnamed view would match
    const InputResult r =
        tapMatching([&](const View& v) { return v.accessibilityLabel() == label; },
                    [&](const BarButtonItem& item) { return item.accessibilityLabel() == label; });
    // Only a miss goes on to the segments. A match that was blocked, disabled or without effect is
    // the final answer.
    if (r != InputResult::NotFound && r != InputResult::PopoverOpen) return r;
    // A segment is named by its title, as a person reads it.
    View* found = nullptr;
    if (findTarget(
            [&](const View& v) {
                const auto* segments = dynamic_cast<const SegmentedControl*>(&v);
                return segments && segments->segmentTitled(label) != SegmentedControl::NoSegment;
            },
            found) != InputResult::Done)
        return r;
    auto* segments = static_cast<SegmentedControl*>(found);
    // The search can only hand back the view, so the title is looked up again for its index.
    const int index = segments->segmentTitled(label);
    // Three separate switches can refuse: interaction along the ancestors, the whole control, and
    // the single segment.
    if (!interactive(found) || !segments->isEnabled() || !segments->isEnabledForSegmentAtIndex(index))
        return InputResult::NotInteractive;
    auto keep = found->weak_from_this().lock();
    return segments->userSelectSegment(index) ? InputResult::Done : InputResult::NoEffect;
}

InputResult ScreenInput::tapTag(int tag) {
    return tapMatching([&](const View& v) { return v.tag() == tag; },
                       [&](const BarButtonItem& item) { return item.tag() == tag; });
}

// Finds the button by identity and not by label or tag, so two buttons of one name cannot be mixed
// up.
InputResult ScreenInput::tapBarButton(const std::shared_ptr<BarButtonItem>& item) {
    assertMainThread();
    auto& app = Application::sharedApplication();
    if (app.topAlert() || app.frontOverlay()) return InputResult::Blocked;
    const auto input = inputLayer();
    // Tested after the alert check, so a null item under an alert is still reported as Blocked.
    if (!item || !input.top) return InputResult::NotFound;
    for (const auto& nav : input.bars) {
        // Only bars of the front layer are compared; a button belonging to a screen behind it, or
        // to a hidden bar, is not found.
        if (nav->leftBarItem() == item || nav->rightBarItem() == item)
            return item->tap() ? InputResult::Done : InputResult::NotInteractive;
    }
    return notFoundIn(input);
}

// The field being edited has the first claim on the text; the web page gets it only when there is
// none.
InputResult ScreenInput::typeText(const std::string& text) {
    return withFirstResponder([&](TextField& field) { return field.insertText(text); },
                              [&](WebView& page) { return page.insertText(text); });
}

// Passes no page action, so with no field being edited this ends in NoFirstResponder even when a
// page has the focus.
InputResult ScreenInput::deleteBackward() {
    return withFirstResponder([](TextField& field) { return field.deleteBackward(); });
}

InputResult ScreenInput::pressReturn() {
    return withFirstResponder([](TextField& field) { return field.pressReturn(); },
                              [](WebView& page) { return page.pressReturn(); });
}

// Lists the front overlay's tappable views, each parent before its subviews and siblings from back
// to front. These positions are the indices chooseAlertButton uses, so the order must stay stable.
std::vector<std::shared_ptr<View>> ScreenInput::overlayButtons() {
    assertMainThread();
    std::vector<std::shared_ptr<View>> buttons;
    auto overlay = Application::sharedApplication().frontOverlay();
    if (!overlay) return buttons;
    std::function<void(const std::shared_ptr<View>&)> walk = [&](const std::shared_ptr<View>& view) {
        // A hidden or non-interactive view drops its whole subtree, so buttons inside it take no
        // index.
        if (!view->isVisible() || !view->isUserInteractionEnabled()) return;
        if (view->acceptsTap()) buttons.push_back(view);
        for (const auto& sub : view->subviews()) walk(sub);
    };
    walk(overlay);
    return buttons;
}

// With no alert up, the front overlay stands in for one and its buttons are counted as
// overlayButtons lists them.
InputResult ScreenInput::chooseAlertButton(int index) {
    assertMainThread();
    auto alert = Application::sharedApplication().topAlert();
    if (!alert) {
        const auto buttons = overlayButtons();
        // Also covers the case of no overlay, where the list is empty and every index is out of
        // range.
        if (index < 0 || static_cast<std::size_t>(index) >= buttons.size()) return InputResult::NotFound;
        return tapView(buttons[static_cast<std::size_t>(index)].get());
    }
    return alert->clickButtonAtIndex(index) ? InputResult::Done : InputResult::NotFound;
}

// Turns the title into an index and leaves the click to the other overload, for an alert and an
// overlay alike.
InputResult ScreenInput::chooseAlertButton(const std::string& title) {
    assertMainThread();
    auto alert = Application::sharedApplication().topAlert();
    if (!alert) {
        const auto buttons = overlayButtons();
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            // The other overload builds the list again; no handler has run in between, so the
            // index still means the same button. Of equal titles the first is taken.
            if (buttons[i]->accessibilityLabel() == title) return chooseAlertButton(static_cast<int>(i));
        }
        return InputResult::NotFound;
    }
    int index = alert->indexOfButtonTitled(title);
    if (index < 0) return InputResult::NotFound;
    return chooseAlertButton(index);
}

// Plays a whole touch on one control, step by step. The finger slot of touchDown is neither read
// nor set.
InputResult ScreenInput::touch(std::string_view label, const std::vector<TouchStep>& steps) {
    if (label.empty()) return InputResult::NotFound;
    View* found = nullptr;
    if (auto r = findTarget([&](const View& v) { return v.accessibilityLabel() == label; }, found);
        r != InputResult::Done)
        return r;
    View* handler = found;
    while (handler && !dynamic_cast<Control*>(handler)) handler = handler->superview();
    // Repeats the cast the climb ended on; a climb past the root leaves null here.
    auto* control = dynamic_cast<Control*>(handler);
    if (!control) return InputResult::NoEffect;
    if (!interactive(control) || !control->isEnabled()) return InputResult::NotInteractive;
    // A step may run an action that removes the control, while later steps still need it.
    auto keep = control->weak_from_this().lock();
    for (TouchStep step : steps) {
        bool ok = false;
        switch (step) {
            case TouchStep::Down:
                ok = control->touchBegan();
                break;
            case TouchStep::DragOutside:
                // The flag tells the control whether the finger is inside it: false here, true for
                // DragInside.
                ok = control->touchMoved(false);
                break;
            case TouchStep::DragInside:
                ok = control->touchMoved(true);
                break;
            case TouchStep::Up:
                ok = control->touchEnded();
                break;
            case TouchStep::Cancel:
                ok = control->touchCancelled();
                break;
        }
        // Stops at the first step refused. Steps before it have already taken effect, and later
        // ones are not sent. An empty list counts as Done.
        if (!ok) return InputResult::NoEffect;
    }
    return InputResult::Done;
}

InputResult ScreenInput::touchDown(std::string_view label) {
    assertMainThread();
    // One finger at a time: a second touchDown is refused until touchUp or forgetTouch clears the
    // slot.
    if (fingerView()) return InputResult::Blocked;
    if (label.empty()) return InputResult::NotFound;
    View* found = nullptr;
    const InputResult r = findTarget([&](const View& v) { return v.accessibilityLabel() == label; }, found);
    return beginTouch(r, found);
}

// The same as touchDown but by tag, sharing its one finger slot.
InputResult ScreenInput::touchDownTag(int tag) {
    assertMainThread();
    if (fingerView()) return InputResult::Blocked;
    View* found = nullptr;
    const InputResult r = findTarget([&](const View& v) { return v.tag() == tag; }, found);
    return beginTouch(r, found);
}

InputResult ScreenInput::touchMove() {
    assertMainThread();
    // A copy, so the view lives on through the calls below even if a handler clears the slot.
    auto view = fingerView();
    if (!view) return InputResult::NotFound;
    // Read before the recognisers move: a press that begins during this very move still lets the
    // view see it, and only later moves are withheld.
    const bool taken = touchTakenByRecognizer(*view);
    for (const auto& r : recognizersOf(*view)) r->touchMoved();
    if (!taken) view->touchesMoved();
    return InputResult::Done;
}

InputResult ScreenInput::touchUp() {
    assertMainThread();
    // The slot is emptied before any handler runs, so a handler may start a new touch.
    auto view = std::exchange(fingerView(), nullptr);
    if (!view) return InputResult::NotFound;
    // Must be read before touchEnded, which may move a recogniser out of Changed; read afterwards,
    // the touch would seem free and the view would get an end it should not see.
    const bool taken = touchTakenByRecognizer(*view);
    for (const auto& r : recognizersOf(*view)) r->touchEnded();
    if (!taken) view->touchesEnded();
    return InputResult::Done;
}

void ScreenInput::forgetTouch() {
    // Drops the held view without telling it or its recognisers that the touch is over.
    fingerView().reset();
}

// Skips the search, so neither an alert nor an overlay stands in the way here; tapView still
// checks interaction and the control's enabled state.
InputResult ScreenInput::tapOnView(View& view) {
    assertMainThread();
    return tapView(&view);
}

// Only an alert blocks a sheet's button. The index goes to the sheet as given, and a refusal is
// reported as NotFound.
InputResult ScreenInput::chooseSheetButton(int index) {
    assertMainThread();
    if (Application::sharedApplication().topAlert()) return InputResult::Blocked;
    auto sheet = ActionSheet::frontSheet();
    if (!sheet) return InputResult::NotFound;
    return sheet->clickButtonAtIndex(index) ? InputResult::Done : InputResult::NotFound;
}

InputResult ScreenInput::chooseSheetButton(const std::string& title) {
    assertMainThread();
    if (Application::sharedApplication().topAlert()) return InputResult::Blocked;
    auto sheet = ActionSheet::frontSheet();
    if (!sheet) return InputResult::NotFound;
    // Looks among the buttons shown, and the index found is passed to the overload above.
    const int index = sheet->indexOfShownButtonTitled(title);
    if (index < 0) return InputResult::NotFound;
    return chooseSheetButton(index);
}

InputResult ScreenInput::tapOutsideSheet() {
    assertMainThread();
    if (Application::sharedApplication().topAlert()) return InputResult::Blocked;
    auto sheet = ActionSheet::frontSheet();
    if (!sheet) return InputResult::NotFound;
    // On a phone the dim cover takes the finger and does nothing with it.
    auto popover = sheet->popover();
    // Only a sheet in a popover can be answered by a tap beside it.
    if (!popover) return InputResult::NoEffect;
    return popover->userTapOutside() ? InputResult::Done : InputResult::NoEffect;
}

// Tag and type are both part of the match, so another kind of view with the same tag is passed
// over and the cast below holds.
InputResult ScreenInput::pinch(int tag, double factor) {
    View* found = nullptr;
    if (auto r = findTarget(
            [&](const View& v) { return v.tag() == tag && dynamic_cast<const ScrollView*>(&v); }, found);
        r != InputResult::Done)
        return r;
    if (!interactive(found)) return InputResult::NotInteractive;
    auto keep = found->weak_from_this().lock();
    return static_cast<ScrollView*>(found)->userPinch(factor) ? InputResult::Done : InputResult::NoEffect;
}

// Both targets are found before either is tapped. If the first tap opens another screen, the
// second still reaches the button that was under the finger, which its shared pointer keeps alive.
InputResult ScreenInput::tapTogether(std::string_view first, std::string_view second) {
    if (first.empty() || second.empty()) return InputResult::NotFound;
    TouchTarget a;
    TouchTarget b;
    if (auto r = findTouchTarget(first, a); r != InputResult::Done) return r;
    if (auto r = findTouchTarget(second, b); r != InputResult::Done) return r;
    InputResult result = tapTouchTarget(a);
    // One exclusive target of the two is enough for the second tap to be dropped; the first one's
    // result is then the answer.
    if (a.exclusive || b.exclusive) return result;
    InputResult second2 = tapTouchTarget(b);
    // A first tap that failed is reported over the second, though the second was carried out as
    // well.
    return result == InputResult::Done ? second2 : result;
}

// Moves the front-most shown scroll view with the tag by the given distances; NoEffect means it
// did not accept the scroll.
InputResult ScreenInput::scroll(int tag, double dx, double dy) {
    View* found = nullptr;
    if (auto r = findTarget(
            [&](const View& v) { return v.tag() == tag && dynamic_cast<const ScrollView*>(&v); }, found);
        r != InputResult::Done)
        return r;
    if (!interactive(found)) return InputResult::NotInteractive;
    return static_cast<ScrollView*>(found)->userScroll(dx, dy) ? InputResult::Done : InputResult::NoEffect;
}

InputResult ScreenInput::selectSegment(int tag, int index) {
    View* found = nullptr;
    if (auto r = findTarget(
            [&](const View& v) { return v.tag() == tag && dynamic_cast<const SegmentedControl*>(&v); },
            found);
        r != InputResult::Done)
        return r;
    auto* segments = static_cast<SegmentedControl*>(found);
    // With 3 segments, index 3 or -1 skips the per-segment enabled check and goes on to
    // userSelectSegment, which has to answer for it.
    const bool outOfRange = index < 0 || index >= segments->numberOfSegments();
    if (!interactive(found) || !segments->isEnabled() ||
        (!outOfRange && !segments->isEnabledForSegmentAtIndex(index)))
        return InputResult::NotInteractive;
    auto keep = found->weak_from_this().lock();
    return segments->userSelectSegment(index) ? InputResult::Done : InputResult::NoEffect;
}

InputResult ScreenInput::selectRow(const IndexPath& ip, int tableTag) {
    return withTableRow(ip, tableTag, [&](TableView& table) { return table.userSelectRowAtIndexPath(ip); });
}

// Taps the accessory view set on a row's cell, after withTableRow has scrolled the row into view.
InputResult ScreenInput::tapRowAccessory(const IndexPath& ip, int tableTag) {
    return withTableRow(ip, tableTag, [&](TableView& table) {
        if (ip.row >= table.numberOfRowsInSection(ip.section)) return false;
        // There may be no cell for the row, or a cell without an accessory view; both end as
        // NoEffect through the null check below.
        auto cell = table.cellForRowAtIndexPath(ip);
        auto accessory = cell ? cell->accessoryView() : nullptr;
        // The walk from the accessory up passes the cell and the table, so interaction switched
        // off on any of them refuses the tap.
        if (!accessory || !accessory->isVisible() || !interactive(accessory.get()) ||
            !accessory->acceptsTap())
            return false;
        return accessory->handleTap();
    });
}

// The label may belong to anything inside a row; the climb goes from there to the enclosing cell.
InputResult ScreenInput::swipe(std::string_view label, SwipeDirection direction) {
    if (label.empty()) return InputResult::NotFound;
    View* found = nullptr;
    if (auto r = findTarget([&](const View& v) { return v.accessibilityLabel() == label; }, found);
        r != InputResult::Done)
        return r;
    View* row = found;
    while (row && !dynamic_cast<TableViewCell*>(row)) row = row->superview();
    if (!row) return InputResult::NoEffect;
    if (!interactive(row)) return InputResult::NotInteractive;
    auto keep = row->weak_from_this().lock();
    // The swipe goes to the cell itself, where swipeRow hands it to the table with the row's index
    // path.
    return static_cast<TableViewCell*>(row)->handleSwipe(direction) ? InputResult::Done
                                                                    : InputResult::NoEffect;
}

InputResult ScreenInput::swipeRow(const IndexPath& ip, SwipeDirection direction, int tableTag) {
    return withTableRow(ip, tableTag,
                        [&](TableView& table) { return table.userSwipeRowAtIndexPath(ip, direction); });
}

InputResult ScreenInput::tapLink(const std::string& url) {
    View* found = nullptr;
    std::size_t index = 0;
    // The match also notes the link's position. The search stops at its first match, so the index
    // left behind belongs to the view found.
    auto match = [&](const View& v) {
        auto* text = dynamic_cast<const TextView*>(&v);
        if (!text) return false;
        auto links = text->detectedLinks();
        // With the same address twice in one text, the first is tapped.
        auto it = std::find(links.begin(), links.end(), url);
        if (it == links.end()) return false;
        index = static_cast<std::size_t>(it - links.begin());
        return true;
    };
    if (auto r = findTarget(match, found); r != InputResult::Done) return r;
    if (!interactive(found)) return InputResult::NotInteractive;
    return static_cast<TextView*>(found)->userTapLink(index) ? InputResult::Done : InputResult::NoEffect;
}

InputResult ScreenInput::tapOutsidePopover() {
    assertMainThread();
    auto& app = Application::sharedApplication();
    if (app.topAlert() || app.frontOverlay()) return InputResult::Blocked;
    // Asked before the layers are built, so NotFound means that no popover is open at all, while
    // NoEffect below means that something else stands in front of one.
    if (app.visiblePopovers().empty()) return InputResult::NotFound;
    // A sheet a popover's screen presented stands in front of it: the
    // finger lands on the sheet's dimming and does nothing.
    const auto layers = ScreenOrder::layers();
    const auto* front = ScreenOrder::frontLayer(layers);
    if (!front || front->kind != ScreenLayer::Kind::Popover) return InputResult::NoEffect;
    // The popover may refuse to close, which is reported as NoEffect.
    return front->popover->userTapOutside() ? InputResult::Done : InputResult::NoEffect;
}

InputResult ScreenInput::rotate(DeviceOrientation orientation) {
    assertMainThread();
    return Application::sharedApplication().rotateToDeviceOrientation(orientation) ? InputResult::Done
                                                                                   : InputResult::NoEffect;
}

InputResult ScreenInput::pressHomeButton() {
    auto& app = Application::sharedApplication();
    // A second press changes nothing and does not set the state again.
    if (app.applicationState() == ApplicationState::Background) return InputResult::NoEffect;
    app.setApplicationState(ApplicationState::Background);
    return InputResult::Done;
}

InputResult ScreenInput::reopenApplication() {
    auto& app = Application::sharedApplication();
    // Any state other than Active is brought to Active, not only Background.
    if (app.applicationState() == ApplicationState::Active) return InputResult::NoEffect;
    app.setApplicationState(ApplicationState::Active);
    return InputResult::Done;
}

InputResult ScreenInput::memoryWarning() {
    Application::sharedApplication().receiveMemoryWarning();
    return InputResult::Done;
}

// The notification must equal one in the delivered list, so one that was not delivered, or has
// left the list, is NotFound and opens nothing.
InputResult ScreenInput::tapNotification(const LocalNotification& n) {
    auto& app = Application::sharedApplication();
    const auto& delivered = app.deliveredLocalNotifications();
    if (std::find(delivered.begin(), delivered.end(), n) == delivered.end()) return InputResult::NotFound;
    app.openDeliveredLocalNotification(n);
    return InputResult::Done;
}

const char* ScreenInput::describeResult(InputResult result) {
    // With no default case, compiler warnings can point out a result added later without a text
    // here; the return after the switch serves values outside the enum.
    switch (result) {
        case InputResult::Done:
            return "done";
        case InputResult::NotFound:
            return "not found";
        case InputResult::Blocked:
            return "an alert, popup or action sheet is open: answer it first";
        case InputResult::NotInteractive:
            return "does not take touches";
        case InputResult::NoEffect:
            return "nothing happened";
        case InputResult::NoFirstResponder:
            return "no text field is being edited";
        case InputResult::PopoverOpen:
            return "a popover is open: tap outside it first";
    }
    return "?";
}

}  // namespace platform
