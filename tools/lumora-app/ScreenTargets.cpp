#include "tools/lumora-app/ScreenTargets.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/ScreenOrder.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TextField.h"
#include "tools/lumora-app/CommandText.h"

namespace lumora::app {

using platform::Application;
using platform::InputResult;

namespace {

using platform::Point;
using platform::Rect;
using platform::View;

Rect intersection(const Rect& a, const Rect& b) {
    const double left = std::max(a.minX(), b.minX());
    const double top = std::max(a.minY(), b.minY());
    const double right = std::min(a.maxX(), b.maxX());
    const double bottom = std::min(a.maxY(), b.maxY());
    return Rect::make(left, top, std::max(0.0, right - left), std::max(0.0, bottom - top));
}

// Hidden, faded out or scaled to nothing: not drawn.
bool drawnItself(const View& v) {
    const auto t = v.transform();
    return v.isVisible() && t.scaleX != 0 && t.scaleY != 0;
}

bool hasArea(const Rect& r) {
    return r.width() > 0 && r.height() > 0;
}

// The least of a view, each way, that a person makes out and puts a finger
// on (all of a smaller one): a sliver at the screen's edge, such as a bar
// pushed just below it, is neither.
constexpr double kLeastSeen = 10;

// Whether what shows of a view, out of its whole frame, is enough to see.
bool seenEnough(const Rect& shown, const Rect& frame) {
    return hasArea(shown) && shown.width() >= std::min(frame.width(), kLeastSeen) &&
           shown.height() >= std::min(frame.height(), kLeastSeen);
}

bool takesTaps(const View& v) {
    return v.acceptsTap() || v.handlesTouches() || !v.gestureRecognizers().empty();
}

// Whether the view itself covers what lies beneath it: a background or an
// image (a label or a bare container lets what is beneath show through).
bool paints(const View& v) {
    if (const auto color = v.backgroundColor(); color && color->alpha > 0) return true;
    const auto* image = dynamic_cast<const platform::ImageView*>(&v);
    return image && !image->image().isEmpty();
}

// One view as the screen draws it, in drawing order (later is on top).
struct Drawn {
    std::shared_ptr<View> view;
    // Where it is seen: its frame on the screen, cut by the screen and by
    // every ancestor that clips.
    Rect shown;
    // It, and every view above it, takes a finger.
    bool tappable = false;
    // A finger landing there stays on it: it takes taps, or it covers.
    bool stopsFinger = false;
    // A navigation bar, painted over its stack's view (`view`) right after
    // that view's subviews: a finger there lands on the bar, whose buttons
    // are taken by their place on it (barButtonFrameOnScreen).
    std::shared_ptr<platform::NavigationController> bar = nullptr;
    // The status bar, painted over every screen: a finger there is not the
    // screens' (`view` is the root).
    bool statusBar = false;
};

// The stacks whose bars are on screen with what takes the fingers, by view.
using BarsByView = std::vector<std::pair<const View*, std::shared_ptr<platform::NavigationController>>>;

void collectDrawn(const std::shared_ptr<View>& view, Rect clip, bool interactive, const BarsByView& bars,
                  std::vector<Drawn>& out) {
    // Hidden, faded out or scaled to nothing: not drawn, it and all below it.
    if (!drawnItself(*view)) return;
    const Rect frame = windowFrame(*view);
    interactive = interactive && view->isUserInteractionEnabled();
    const bool tappable = interactive && takesTaps(*view);
    out.push_back({view, intersection(frame, clip), tappable, tappable || paints(*view)});
    const Rect outer = clip;
    if (view->clipsToBounds()) clip = intersection(clip, frame);
    for (const auto& sub : view->subviews()) collectDrawn(sub, clip, interactive, bars, out);
    for (const auto& [stackView, nav] : bars) {
        if (stackView != view.get()) continue;
        if (const auto place = barFrameOnScreen(*nav))
            out.push_back({view, intersection(*place, outer), false, true, nav});
    }
}

// What is drawn under the fingers' root, front-most last.
std::vector<Drawn> drawnViews(const std::shared_ptr<View>& root) {
    std::vector<Drawn> drawn;
    if (!root) return drawn;
    bool interactive = true;
    for (const View* above = root->superview(); above; above = above->superview()) {
        if (!above->isVisible()) return drawn;
        interactive = interactive && above->isUserInteractionEnabled();
    }
    BarsByView bars;
    for (const auto& nav : barsOnScreen()) bars.emplace_back(nav->viewIfLoaded().get(), nav);
    auto& app = Application::sharedApplication();
    collectDrawn(root, app.screenBounds(), interactive, bars, drawn);
    // Over a view in the window, never over a popover's content.
    if (root->superview() == app.keyWindow().get() && !app.isStatusBarHidden())
        drawn.push_back(
            {root, intersection(app.statusBarFrame(), app.screenBounds()), false, true, nullptr, true});
    return drawn;
}

// The front-most view drawn at the point that stops a finger there.
std::vector<Drawn>::const_reverse_iterator stopperAt(const std::vector<Drawn>& drawn, Point point) {
    return std::find_if(drawn.rbegin(), drawn.rend(),
                        [&](const Drawn& d) { return d.stopsFinger && d.shown.contains(point); });
}

// The view that takes a finger landing at the point: the nearest one that
// takes taps from the front-most view that stops a finger there upwards.
std::shared_ptr<View> takerAt(const std::vector<Drawn>& drawn, Point point) {
    const auto it = stopperAt(drawn, point);
    // A bar's buttons go by their place on it, not by a view; the status
    // bar takes nothing of the screens.
    if (it != drawn.rend() && (it->bar || it->statusBar)) return nullptr;
    // Its ancestors come before it in drawing order.
    for (auto up = it; up != drawn.rend(); ++up) {
        if (up->tappable && it->view->isDescendantOfView(up->view.get())) return up->view;
    }
    return nullptr;
}

// Where a person puts a finger on what is seen of a view: at its middle;
// else where most of it shows, counted over a grid of points across it,
// six each way. A view whose middle is covered and that shows less than half
// of itself (a button under a banner but for a strip above it, its words
// hidden) is out of reach, as a person waits for the cover to go; one half
// shown or more is still taken there.
constexpr int kGrid = 6;

bool reachedEnough(const Rect& shown, const std::function<bool(Point)>& reaches) {
    if (reaches(shown.center())) return true;
    int reached = 0;
    for (int row = 0; row < kGrid; ++row) {
        for (int column = 0; column < kGrid; ++column) {
            const Point at{shown.minX() + shown.width() * (column + 0.5) / kGrid,
                           shown.minY() + shown.height() * (row + 0.5) / kGrid};
            if (reaches(at)) ++reached;
        }
    }
    return 2 * reached >= kGrid * kGrid;
}

// Whether a finger reaches the view where it is seen, by that rule.
bool reachable(const std::vector<Drawn>& drawn, const Drawn& target) {
    const Rect& r = target.shown;
    if (!seenEnough(r, windowFrame(*target.view))) return false;
    return reachedEnough(r, [&](Point at) { return takerAt(drawn, at) == target.view; });
}

}  // namespace

std::string viewLine(const platform::View& v) {
    std::string line = v.className();
    const auto label = v.accessibilityLabel();
    if (!label.empty()) line += " " + quoted(label);
    if (const auto* field = dynamic_cast<const platform::TextField*>(&v)) {
        if (!field->isSecureTextEntry() && !field->text().empty()) line += " text=" + quoted(field->text());
    }
    if (v.tag() != 0) line += " #" + std::to_string(v.tag());
    return line;
}

InputLayer inputLayer() {
    auto& app = Application::sharedApplication();
    if (app.topAlert()) return InputLayer::Alert;
    if (platform::ActionSheet::frontSheet()) return InputLayer::Sheet;
    if (app.frontOverlay()) return InputLayer::Popup;
    return InputLayer::Screen;
}

std::vector<Target> targetsOnScreen() {
    std::vector<Target> targets;
    auto& app = Application::sharedApplication();
    switch (inputLayer()) {
        case InputLayer::Alert: {
            const auto alert = app.topAlert();
            for (int i = 0; i < alert->numberOfButtons(); ++i)
                targets.push_back({nullptr, nullptr, "alert " + quoted(alert->buttonTitleAtIndex(i)), i});
            return targets;
        }
        case InputLayer::Sheet: {
            // The buttons shown, top to bottom (a tablet's popover shows no
            // cancel button); there they are views a click finds.
            const auto sheet = platform::ActionSheet::frontSheet();
            std::vector<std::shared_ptr<platform::View>> views;
            if (sheet->isInPopover()) views = reachableViews(inputRoot());
            for (int i = 0; i < sheet->numberOfButtons(); ++i) {
                if (sheet->isInPopover() && i == sheet->cancelButtonIndex()) continue;
                const std::string title = sheet->buttonTitleAtIndex(i);
                Target target{nullptr, nullptr, "sheet " + quoted(title), -1, i};
                for (const auto& v : views) {
                    if (v->accessibilityLabel() == title) target.view = v;
                }
                targets.push_back(std::move(target));
            }
            return targets;
        }
        case InputLayer::Popup:
            // The buttons the screen layer's alert choice counts, in its order.
            for (const auto& v : platform::ScreenInput::overlayButtons())
                targets.push_back({v, nullptr, viewLine(*v)});
            return targets;
        case InputLayer::Screen:
            break;
    }
    for (const auto& nav : barsOnScreen()) {
        for (const auto& item : {nav->leftBarItem(), nav->rightBarItem()}) {
            if (!item || !item->isEnabled() || !barButtonFrameOnScreen(*nav, *item)) continue;
            // A button with an image alone goes by the image's name, as
            // `tap` takes it.
            targets.push_back(
                {nullptr, item,
                 "bar " + quoted(item->accessibilityLabel()) + (item->title().empty() ? " (image)" : "")});
        }
    }
    for (const auto& v : reachableViews(inputRoot())) targets.push_back({v, nullptr, viewLine(*v)});
    return targets;
}

std::vector<std::shared_ptr<platform::NavigationController>> barsOnScreen() {
    // The front layer takes every finger (an open popover, a sheet in front
    // of it): its own stacks' bars are the ones.
    std::vector<std::shared_ptr<platform::NavigationController>> bars;
    const auto layers = platform::ScreenOrder::layers();
    const auto* front = platform::ScreenOrder::frontLayer(layers);
    if (!front) return bars;
    for (const auto& screen : front->screens) {
        auto nav = std::dynamic_pointer_cast<platform::NavigationController>(screen);
        if (nav && !nav->isNavigationBarHidden()) bars.push_back(std::move(nav));
    }
    return bars;
}

bool popoverInFront() {
    const auto layers = platform::ScreenOrder::layers();
    const auto* front = platform::ScreenOrder::frontLayer(layers);
    return front && front->kind == platform::ScreenLayer::Kind::Popover;
}

std::shared_ptr<platform::View> inputRoot() {
    if (auto overlay = Application::sharedApplication().frontOverlay()) return overlay;
    const auto layers = platform::ScreenOrder::layers();
    const auto* front = platform::ScreenOrder::frontLayer(layers);
    if (!front || !front->top) return nullptr;
    // The front-most of what the layer paints: the root's view, a sheet's
    // (the dimming behind it holds nothing a finger takes), a popover's
    // content; with what its containers lay over the top screen.
    const auto painted = platform::ScreenOrder::paintedViews(*front);
    return painted.empty() ? nullptr : painted.back();
}

std::vector<std::shared_ptr<platform::View>> reachableViews(const std::shared_ptr<platform::View>& root) {
    const auto drawn = drawnViews(root);
    std::vector<std::shared_ptr<platform::View>> views;
    for (const auto& d : drawn) {
        if (d.tappable && reachable(drawn, d)) views.push_back(d.view);
    }
    return views;
}

std::optional<Cover> coverOver(const std::shared_ptr<platform::View>& root, const platform::View& view) {
    const auto drawn = drawnViews(root);
    const auto target =
        std::find_if(drawn.begin(), drawn.end(), [&](const Drawn& d) { return d.view.get() == &view; });
    if (target == drawn.end()) return std::nullopt;
    // Nothing there, the view itself, what it lies in or was drawn on, or a
    // view inside it: a finger there lands on it.
    const auto landsOnIt = [&](Point at) {
        const auto front = stopperAt(drawn, at);
        return front == drawn.rend() || front.base() <= target + 1 || front->view->isDescendantOfView(&view);
    };
    if (reachedEnough(target->shown, landsOnIt)) return std::nullopt;
    // What a finger at its middle takes, else what it lands on, by the name
    // a person knows it by: a part of a banner, say, is the banner.
    const Point at = target->shown.center();
    const auto front = stopperAt(drawn, at);
    if (auto taker = takerAt(drawn, at)) return Cover{std::move(taker), at};
    std::shared_ptr<View> named = front->view;
    for (const View* up = named.get(); !front->bar && !front->statusBar && up && up != root.get();
         up = up->superview()) {
        if (!up->accessibilityLabel().empty() || up->tag() != 0) {
            named = std::const_pointer_cast<View>(up->shared_from_this());
            break;
        }
    }
    return Cover{std::move(named), at, front->bar, front->statusBar};
}

std::shared_ptr<platform::View> viewTakingFingerAt(const std::shared_ptr<platform::View>& root,
                                                   platform::Point point) {
    return takerAt(drawnViews(root), point);
}

platform::Rect windowFrame(const platform::View& view) {
    platform::Rect frame = view.frame();
    const platform::View* root = &view;
    for (const platform::View* p = view.superview(); p; root = p, p = p->superview()) {
        frame.origin.x += p->frame().minX();
        frame.origin.y += p->frame().minY();
        if (const auto* scroll = dynamic_cast<const platform::ScrollView*>(p)) {
            frame.origin.x -= scroll->contentOffset().x;
            frame.origin.y -= scroll->contentOffset().y;
        }
    }
    // A popover's content hangs in no window: it is drawn in its bubble.
    auto& app = Application::sharedApplication();
    for (const auto& popover : app.visiblePopovers()) {
        const auto& content = popover->contentViewController();
        if (!content || !content->isViewLoaded() || content->view().get() != root) continue;
        const auto bubble = platform::popoverFrameOnScreen(app, *popover);
        frame.origin.x += bubble.minX() - root->frame().minX();
        frame.origin.y += bubble.minY() - root->frame().minY();
    }
    return frame;
}

bool drawnOnScreen(const View& view) {
    Rect shown = intersection(windowFrame(view), Application::sharedApplication().screenBounds());
    for (const View* v = &view; v; v = v->superview()) {
        if (!drawnItself(*v)) return false;
        if (v != &view && v->clipsToBounds()) shown = intersection(shown, windowFrame(*v));
    }
    return seenEnough(shown, windowFrame(view));
}

std::optional<Rect> barFrameOnScreen(platform::NavigationController& nav) {
    if (nav.isNavigationBarHidden() || !nav.isViewLoaded() || !drawnOnScreen(*nav.view()))
        return std::nullopt;
    // Where the bar lies in the stack's view: below the status bar in a
    // window, at the top of a popover; as wide as the stack.
    const Rect stack = windowFrame(*nav.view());
    const Rect bar = nav.navigationBarFrame();
    const Rect whole = Rect::make(stack.minX(), stack.minY() + bar.minY(), stack.width(), bar.height());
    const Rect shown = intersection(whole, Application::sharedApplication().screenBounds());
    if (!seenEnough(shown, whole)) return std::nullopt;
    return shown;
}

std::optional<Rect> barButtonFrameOnScreen(platform::NavigationController& nav,
                                           const platform::BarButtonItem& item) {
    const bool left = nav.leftBarItem().get() == &item;
    if (!left && nav.rightBarItem().get() != &item) return std::nullopt;
    const auto bar = barFrameOnScreen(nav);
    if (!bar) return std::nullopt;
    const double third = bar->width() / 3;
    return Rect::make(left ? bar->minX() : bar->maxX() - third, bar->minY(), third, bar->height());
}

InputResult tapTarget(const Target& t, const std::string& word) {
    if (t.alertButton >= 0) return platform::ScreenInput::chooseAlertButton(t.alertButton);
    if (t.sheetButton >= 0) return platform::ScreenInput::chooseSheetButton(t.sheetButton);
    if (t.item) return platform::ScreenInput::tapBarButton(t.item);
    if (t.view) {
        const auto label = t.view->accessibilityLabel();
        if (!label.empty()) return platform::ScreenInput::tap(label);
        if (t.view->tag() != 0) return platform::ScreenInput::tapTag(t.view->tag());
        return platform::ScreenInput::tapOnView(*t.view);
    }
    if (!word.empty() && word[0] == '#') return platform::ScreenInput::tapTag(tagWord(word));
    return platform::ScreenInput::tap(unquote(word));
}

int targetTag(const std::optional<Target>& target, const std::string& word) {
    return target && target->view ? target->view->tag() : tagWord(word);
}

CommandAnswer inputAnswer(InputResult result) {
    if (result == InputResult::Done) return std::nullopt;
    return platform::ScreenInput::describeResult(result);
}

}  // namespace lumora::app
