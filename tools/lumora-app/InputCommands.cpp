#include "tools/lumora-app/InputCommands.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/ScreenOrder.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/SearchBar.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TabBar.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Web/WebView.h"
#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/CommandText.h"
#include "tools/lumora-app/PointerInput.h"
#include "tools/lumora-app/ScreenReach.h"

namespace lumora::app {

namespace {

using platform::InputResult;
using platform::ScreenInput;

// Taps the target a command names first; nothing when the tap was taken.
CommandAnswer tapNamedTarget(AppSession& session, const std::string& word) {
    if (auto refused = refusedTag(word)) return refused;
    const auto target = session.resolve(word);
    if (!target) return "no target " + word;
    if (auto refused = refusedOutOfReach(word)) return refused;
    return inputAnswer(tapTarget(*target, word));
}

// A coordinate of `point` or a move of `scroll`: a plain number, below 0
// too (which `point` then refuses with the screen's size).
std::optional<double> pointCoordinate(const std::string& word) {
    constexpr double kFarthest = 100000;
    return numberWithin(word, -kFarthest, kFarthest);
}

// A section or a row of "S.R": a whole number from 0.
std::optional<std::size_t> rowPart(const std::string& text) {
    constexpr long long kMostRows = 1000000;
    const auto value = wholeNumberWithin(text, 0, kMostRows);
    return value ? std::optional(static_cast<std::size_t>(*value)) : std::nullopt;
}

// The front-most view of class V at or below a view that a person sees
// (drawnOnScreen) and that `accepts` takes (any, without it).
template <class V>
V* frontMostShown(platform::View& view, const std::function<bool(const V&)>& accepts = {}) {
    if (!view.isVisible()) return nullptr;
    const auto& subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto* found = frontMostShown<V>(**it, accepts)) return found;
    }
    auto* typed = dynamic_cast<V*>(&view);
    return typed && (!accepts || accepts(*typed)) && drawnOnScreen(*typed) ? typed : nullptr;
}

// Whether a finger reaches the view: it and every view above it take
// touches.
bool takesTouches(const platform::View& view) {
    for (const platform::View* v = &view; v; v = v->superview()) {
        if (!v->isUserInteractionEnabled()) return false;
    }
    return true;
}

// The segmented control a command names: by its accessibility label, else
// by the title of one of its segments.
platform::SegmentedControl* segmentedControlNamed(platform::View& root, const std::string& name) {
    using platform::SegmentedControl;
    if (auto* labelled = frontMostShown<SegmentedControl>(
            root, [&](const SegmentedControl& c) { return c.accessibilityLabel() == name; }))
        return labelled;
    return frontMostShown<SegmentedControl>(root, [&](const SegmentedControl& c) {
        return c.segmentTitled(name) != SegmentedControl::NoSegment;
    });
}

std::string segmentList(const platform::SegmentedControl& control) {
    std::string list;
    for (int i = 0; i < control.numberOfSegments(); ++i)
        list += (i ? ", " : "") + std::to_string(i) + " " + quoted(control.titleForSegmentAtIndex(i));
    return list;
}

// An alert or an action sheet takes every finger; a popup's own views are
// the input root.
CommandAnswer refusedUnderLayer() {
    const InputLayer layer = inputLayer();
    if (layer == InputLayer::Alert || layer == InputLayer::Sheet) return inputAnswer(InputResult::Blocked);
    return std::nullopt;
}

}  // namespace

Command tapCommand() {
    return {
        .name = "tap",
        .usage = "tap T",
        .description = "tap a target",
        .minArguments = 1,
        .handler = [](AppSession& session, const CommandWords& w) { return tapNamedTarget(session, w[1]); }};
}

Command pointCommand() {
    // The browser face's click from a script: the same path, so a point
    // reaches what a click there would (a web page at its own point).
    return {.name = "point",
            .usage = "point X Y",
            .description = "tap the screen at X,Y points from its top left corner",
            .minArguments = 2,
            .handler = [](AppSession& session, const CommandWords& w) -> CommandAnswer {
                const auto x = pointCoordinate(w[1]);
                const auto y = pointCoordinate(w[2]);
                if (!x || !y || w.size() > 3)
                    return "a point is two numbers of points: " + joinUnquoted(w, 1);
                const auto screen = platform::Application::sharedApplication().screenBounds();
                const platform::Point at{*x, *y};
                if (at.x < screen.minX() || at.x >= screen.maxX() || at.y < screen.minY() ||
                    at.y >= screen.maxY()) {
                    std::ostringstream why;
                    why << "the point " << w[1] << " " << w[2] << " is outside the screen (" << screen.width()
                        << " x " << screen.height() << " points)";
                    return why.str();
                }
                if (!session.tapAt(at)) return "nothing at " + w[1] + " " + w[2] + " takes a tap";
                return std::nullopt;
            }};
}

Command typeCommand() {
    return {.name = "type",
            .usage = "type T TEXT",
            .description = "tap a field and append TEXT to its text",
            .minArguments = 2,
            .handler = [](AppSession& session, const CommandWords& w) -> CommandAnswer {
                if (auto refused = tapNamedTarget(session, w[1])) return refused;
                return inputAnswer(ScreenInput::typeText(joinUnquoted(w, 2)));
            }};
}

Command clearCommand() {
    return {.name = "clear",
            .usage = "clear T",
            .description = "tap a field and empty it",
            .minArguments = 1,
            .handler = [](AppSession& session, const CommandWords& w) -> CommandAnswer {
                if (auto refused = tapNamedTarget(session, w[1])) return refused;
                // Back over every character of the field being edited.
                auto& app = platform::Application::sharedApplication();
                for (auto field = app.firstResponder(); field && !field->text().empty();) {
                    const auto before = field->text().size();
                    if (auto refusedKey = inputAnswer(ScreenInput::deleteBackward())) return refusedKey;
                    if (field->text().size() >= before) return "the field keeps its text";
                }
                return std::nullopt;
            }};
}

Command returnCommand() {
    return {
        .name = "return",
        .usage = "return",
        .description = "the return key",
        .minArguments = 0,
        .handler = [](AppSession&, const CommandWords&) { return inputAnswer(ScreenInput::pressReturn()); }};
}

Command alertCommand() {
    // The buttons count from 1 in the order they are drawn, as the
    // description lists them ([1], [2], ...) and the page shows them.
    return {.name = "alert",
            .usage = "alert N|\"title\"",
            .description = "a button of the alert or popup, N from 1 as listed",
            .minArguments = 1,
            .handler = [](AppSession&, const CommandWords& w) -> CommandAnswer {
                if (inputLayer() == InputLayer::Sheet)
                    return "an action sheet is up: sheet N chooses its buttons";
                if (inputLayer() == InputLayer::Screen) return "no alert or popup on screen";
                if (!isNumber(w[1])) return inputAnswer(ScreenInput::chooseAlertButton(unquote(w[1])));
                const long n = std::strtol(w[1].c_str(), nullptr, 10);
                if (n < 1) return "alert buttons count from 1, as the description lists them";
                const auto answer = ScreenInput::chooseAlertButton(static_cast<int>(std::min(n, 1000L) - 1));
                if (answer == InputResult::NotFound) return "no button " + w[1] + " on the alert or popup";
                return inputAnswer(answer);
            }};
}

Command sheetCommand() {
    // Counted as the description lists the buttons shown, as `alert` counts.
    return {.name = "sheet",
            .usage = "sheet N|\"title\"|outside",
            .description = "a button of the action sheet, N from 1 as listed, or a tap outside it",
            .minArguments = 1,
            .handler = [](AppSession&, const CommandWords& w) -> CommandAnswer {
                if (!platform::ActionSheet::frontSheet()) return "no action sheet on screen";
                if (w[1] == "outside") return inputAnswer(ScreenInput::tapOutsideSheet());
                if (!isNumber(w[1])) return inputAnswer(ScreenInput::chooseSheetButton(unquote(w[1])));
                const long n = std::strtol(w[1].c_str(), nullptr, 10);
                if (n < 1) return "sheet buttons count from 1, as the description lists them";
                const auto answer = ScreenInput::chooseSheetButton(static_cast<int>(std::min(n, 1000L) - 1));
                if (answer == InputResult::NotFound) return "no button " + w[1] + " on the action sheet";
                return inputAnswer(answer);
            }};
}

Command backCommand() {
    return {.name = "back",
            .usage = "back",
            .description = "the back button (or close the sheet on top)",
            .minArguments = 0,
            .handler = [](AppSession&, const CommandWords&) -> CommandAnswer {
                auto bars = barsOnScreen();
                for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
                    auto left = (*it)->leftBarItem();
                    if (left && ((*it)->viewControllers().size() > 1 || left->title() == "Back")) {
                        // By its label: an image button has no title.
                        return inputAnswer(ScreenInput::tap(left->accessibilityLabel()));
                    }
                }
                // The sheet in front, not one behind a popover.
                const auto layers = platform::ScreenOrder::layers();
                const auto* front = platform::ScreenOrder::frontLayer(layers);
                if (front && front->kind == platform::ScreenLayer::Kind::Sheet) {
                    auto top = front->top;
                    top->dismissViewController(true);
                    return std::nullopt;
                }
                return "nothing to go back from";
            }};
}

namespace {

// A row's command: "[T] S.R" names the table (by target; none: the
// front-most) and the row, which `act` then touches.
CommandAnswer onTableRow(AppSession& session, const CommandWords& w,
                         InputResult (*act)(const platform::IndexPath&, int)) {
    const std::string& path = w.back();
    const auto dot = path.find('.');
    const auto section = dot == std::string::npos ? std::nullopt : rowPart(path.substr(0, dot));
    const auto row = dot == std::string::npos ? std::nullopt : rowPart(path.substr(dot + 1));
    if (!section || !row || w.size() > 3)
        return "a row is SECTION.ROW, two whole numbers from 0: " + joinUnquoted(w, 1);
    if (w.size() >= 3) {
        if (auto refused = refusedTag(w[1])) return refused;
    }
    if (auto refused = refusedTableOutOfReach(w.size() >= 3 ? w[1] : std::string())) return refused;
    const int tag = w.size() >= 3 ? targetTag(session.resolve(w[1]), w[1]) : 0;
    return inputAnswer(act(platform::IndexPath{*section, *row}, tag));
}

}  // namespace

Command rowCommand() {
    return {.name = "row",
            .usage = "row [T] S.R",
            .description = "a row of the table on screen",
            .minArguments = 1,
            .handler = [](AppSession& session, const CommandWords& w) {
                return onTableRow(session, w, &ScreenInput::selectRow);
            }};
}

Command accessoryCommand() {
    return {.name = "accessory",
            .usage = "accessory [T] S.R",
            .description = "the detail button at the end of a row of the table on screen",
            .minArguments = 1,
            .handler = [](AppSession& session, const CommandWords& w) {
                return onTableRow(session, w, &ScreenInput::tapRowAccessory);
            }};
}

namespace {

// A finger put on a view in sight and dragged: the scroll view it is, or
// the nearest one holding it, moves. A web view holds its page's scroll
// view inside it: the page moves when it has room that way, else, as the
// wheel hands a page at its end on, the nearest scroll view holding the web
// view that has room that way; none, the drag is refused in the wheel's
// words, never taken while nothing moves.
CommandAnswer dragFrom(platform::View& view, double dx, double dy) {
    platform::View* held = &view;
    if (auto* web = dynamic_cast<platform::WebView*>(&view)) {
        // The page's own drag decides its room, on the browser's newest
        // measure of it.
        if (dragsPage(*web, dx, dy)) return std::nullopt;
        const auto moves = [dx, dy](const platform::View* v) {
            const auto* scroll = dynamic_cast<const platform::ScrollView*>(v);
            return scroll && scroll->isScrollEnabled() && roomToScroll(*scroll, dx, dy);
        };
        held = web->superview();
        while (held && !moves(held)) held = held->superview();
        if (!held) return kNothingScrolls;
    }
    while (held && !dynamic_cast<platform::ScrollView*>(held)) held = held->superview();
    if (!held) return kNothingScrolls;
    if (!takesTouches(*held)) return inputAnswer(InputResult::NotInteractive);
    return static_cast<platform::ScrollView*>(held)->userScroll(dx, dy) ? std::nullopt
                                                                        : inputAnswer(InputResult::NoEffect);
}

}  // namespace

Command scrollCommand() {
    // A tag names the scroll view itself; a number or a name, a view a
    // finger is put on to drag what holds it (a list by one of its rows).
    return {.name = "scroll",
            .usage = "scroll T X Y",
            .description = "drag by X,Y points the scroll view T is or lies in",
            .minArguments = 3,
            .handler = [](AppSession& session, const CommandWords& w) -> CommandAnswer {
                const auto dx = pointCoordinate(w[2]);
                const auto dy = pointCoordinate(w[3]);
                if (!dx || !dy || w.size() > 4)
                    return "a drag is two numbers of points: " + joinUnquoted(w, 2);
                if (auto refused = refusedTag(w[1])) return refused;
                if (auto refused = refusedOutOfReach(w[1])) return refused;
                if (!w[1].empty() && w[1][0] == '#')
                    return inputAnswer(ScreenInput::scroll(tagWord(w[1]), *dx, *dy));
                if (auto refused = refusedUnderLayer()) return refused;
                const auto target = session.resolve(w[1]);
                if (!target) return "no target " + w[1];
                if (target->view) return dragFrom(*target->view, *dx, *dy);
                const std::string name = unquote(w[1]);
                const auto root = inputRoot();
                auto* found =
                    root ? frontMostShown<platform::View>(
                               *root, [&](const platform::View& v) { return v.accessibilityLabel() == name; })
                         : nullptr;
                if (!found) return inputAnswer(InputResult::NotFound);
                return dragFrom(*found, *dx, *dy);
            }};
}

Command pinchCommand() {
    return {.name = "pinch",
            .usage = "pinch T F",
            .description = "pinch a scroll view, its zoom times F",
            .minArguments = 2,
            .handler = [](AppSession& session, const CommandWords& w) -> CommandAnswer {
                constexpr double kMostZoom = 100;
                const auto factor = w.size() == 3 ? boundedNumber(w[2], kMostZoom) : std::nullopt;
                if (!factor || *factor == 0)
                    return "a pinch's factor is a number above 0, up to " + std::to_string(int(kMostZoom)) +
                           ": " + joinUnquoted(w, 2);
                if (auto refused = refusedTag(w[1])) return refused;
                if (auto refused = refusedOutOfReach(w[1])) return refused;
                return inputAnswer(ScreenInput::pinch(targetTag(session.resolve(w[1]), w[1]), *factor));
            }};
}

Command holdCommand() {
    return {.name = "hold",
            .usage = "hold T S",
            .description = "a finger on a target for S seconds, then lifted",
            .minArguments = 2,
            .handler = [](AppSession& session, const CommandWords& w) -> CommandAnswer {
                const auto held = w.size() == 3 ? boundedNumber(w[2], kLongestWait) : std::nullopt;
                if (!held) return refusedSeconds("hold", joinUnquoted(w, 2));
                if (auto refused = refusedTag(w[1])) return refused;
                const auto target = session.resolve(w[1]);
                if (!target) return "no target " + w[1];
                if (auto refused = refusedOutOfReach(w[1])) return refused;
                InputResult down = InputResult::NotFound;
                if (target->view && !target->view->accessibilityLabel().empty())
                    down = ScreenInput::touchDown(target->view->accessibilityLabel());
                else if (target->view && target->view->tag() != 0)
                    down = ScreenInput::touchDownTag(target->view->tag());
                else if (target->view || target->item)
                    return "a finger is put on a view by its label or tag";
                else if (!w[1].empty() && w[1][0] == '#')
                    down = ScreenInput::touchDownTag(tagWord(w[1]));
                else
                    down = ScreenInput::touchDown(unquote(w[1]));
                if (down != InputResult::Done) return inputAnswer(down);
                // The main loop runs meanwhile, as `wait` lets it: a long
                // press fires on the runtime clock.
                platform::RunLoop::main().runFor(platform::seconds(*held));
                return inputAnswer(ScreenInput::touchUp());
            }};
}

Command tabCommand() {
    return {.name = "tab",
            .usage = "tab \"title\"",
            .description = "the item of the tab bar on screen with that title",
            .minArguments = 1,
            .handler = [](AppSession&, const CommandWords& w) -> CommandAnswer {
                // Under an alert, a sheet or a popup the bar takes no finger.
                if (inputLayer() != InputLayer::Screen) return inputAnswer(InputResult::Blocked);
                const auto root = inputRoot();
                auto* bar = root ? frontMostShown<platform::TabBar>(*root) : nullptr;
                if (!bar && popoverInFront()) return inputAnswer(InputResult::PopoverOpen);
                if (!bar) return "no tab bar on screen";
                const std::string title = joinUnquoted(w, 1);
                std::string titles;
                bool found = false;
                for (const auto& item : bar->items()) {
                    found = found || item->title() == title;
                    titles += (titles.empty() ? "" : ", ") + quoted(item->title());
                }
                if (!found) return "no tab " + quoted(title) + " on the tab bar (" + titles + ")";
                // An item the screen's edge cuts off is out of reach.
                for (const auto& place : bar->subviews()) {
                    if (place->accessibilityLabel() == title && !drawnOnScreen(*place))
                        return "tab " + quoted(title) + " is not on screen";
                }
                // The delegate may change the screen and let the bar go.
                auto keep = bar->weak_from_this().lock();
                if (!bar->userSelectItemTitled(title)) return inputAnswer(InputResult::NotInteractive);
                return std::nullopt;
            }};
}

Command searchCommand() {
    return {.name = "search",
            .usage = "search TEXT",
            .description = "type TEXT in the search bar on screen (in place of its text) and press search",
            .minArguments = 1,
            .handler = [](AppSession&, const CommandWords& w) -> CommandAnswer {
                if (auto refused = refusedUnderLayer()) return refused;
                const auto root = inputRoot();
                auto* bar = root ? frontMostShown<platform::SearchBar>(*root) : nullptr;
                if (!bar) return "no search bar on screen";
                if (!takesTouches(*bar)) return inputAnswer(InputResult::NotInteractive);
                // The bar's owner may leave the screen on the search key.
                auto keep = bar->weak_from_this().lock();
                if (auto refused = inputAnswer(ScreenInput::tapOnView(*bar->searchField()))) return refused;
                auto& app = platform::Application::sharedApplication();
                for (auto field = app.firstResponder(); field && !field->text().empty();) {
                    const auto before = field->text().size();
                    if (auto refusedKey = inputAnswer(ScreenInput::deleteBackward())) return refusedKey;
                    if (field->text().size() >= before) return "the search bar keeps its text";
                }
                if (auto refused = inputAnswer(ScreenInput::typeText(joinUnquoted(w, 1)))) return refused;
                return inputAnswer(ScreenInput::pressReturn());
            }};
}

Command segCommand() {
    // Counted from 0, left to right, as the control counts its segments.
    return {.name = "seg",
            .usage = "seg \"name\" N",
            .description =
                "segment N, from 0, of the segmented control of that label (else with a segment of "
                "that title)",
            .minArguments = 2,
            .handler = [](AppSession&, const CommandWords& w) -> CommandAnswer {
                if (auto refused = refusedUnderLayer()) return refused;
                if (!isNumber(w[2])) return "a segment is a number from 0";
                const std::string name = unquote(w[1]);
                const auto root = inputRoot();
                auto* control = root ? segmentedControlNamed(*root, name) : nullptr;
                if (!control && popoverInFront()) return inputAnswer(InputResult::PopoverOpen);
                if (!control) return "no segmented control " + quoted(name) + " on screen";
                const long n = std::strtol(w[2].c_str(), nullptr, 10);
                if (n >= control->numberOfSegments())
                    return "no segment " + w[2] + " on " + quoted(name) + " (" + segmentList(*control) + ")";
                const int index = static_cast<int>(n);
                if (!takesTouches(*control) || !control->isEnabled())
                    return inputAnswer(InputResult::NotInteractive);
                if (!control->isEnabledForSegmentAtIndex(index))
                    return "segment " + w[2] + " of " + quoted(name) + " is disabled";
                // The action may change the screen and let the control go.
                auto keep = control->weak_from_this().lock();
                if (!control->userSelectSegment(index)) return inputAnswer(InputResult::NoEffect);
                return std::nullopt;
            }};
}

Command switchCommand() {
    return {.name = "switch",
            .usage = "switch \"name\" on|off",
            .description = "tap the switch of that label unless it is already on (off)",
            .minArguments = 2,
            .handler = [](AppSession&, const CommandWords& w) -> CommandAnswer {
                if (auto refused = refusedUnderLayer()) return refused;
                if (w[2] != "on" && w[2] != "off") return "a switch is set on or off";
                const bool wanted = w[2] == "on";
                const std::string name = unquote(w[1]);
                const auto root = inputRoot();
                auto* found =
                    root ? frontMostShown<platform::Switch>(
                               *root,
                               [&](const platform::Switch& s) { return s.accessibilityLabel() == name; })
                         : nullptr;
                if (!found && popoverInFront()) return inputAnswer(InputResult::PopoverOpen);
                if (!found) return "no switch " + quoted(name) + " on screen";
                // Already as asked: a finger would leave it alone.
                if (found->isOn() == wanted) return std::nullopt;
                return inputAnswer(platform::ScreenInput::tapOnView(*found));
            }};
}

}  // namespace lumora::app
