/*
 * Works out, afresh at each request, which screens, sheets, popovers and alerts are on screen and
 * in what order they stand. layers() builds the list: appendLayer records the screens shown inside
 * an outermost one, then recurses into the sheets they present, first for the window's root, then
 * for each popover; the alerts go last. The questions about one screen list the layers again and
 * search them, while frontLayer, overlays and painted work on a list the caller already holds.
 * Between calls only the record of views already logged is kept.
 */
#include "Platform/UI/ScreenOrder.h"

#include <algorithm>

#include "Platform/Foundation/Log.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"

namespace platform {

namespace {

// Containers nest a few deep; a screen shown inside itself would not end.
constexpr int kDeepest = 64;

// Adds a container before its children, and each child's whole subtree before the next child. A
// split view S showing a stack A (with a1 on top) and a screen B gives S, A, a1, B. The outermost
// screen is therefore at the front of the list, which the searches by screens.front() rely on.
void appendShown(const std::shared_ptr<ViewController>& screen,
                 std::vector<std::shared_ptr<ViewController>>& out, int depth) {
    if (!screen || depth > kDeepest) return;
    out.push_back(screen);
    for (const auto& child : screen->shownChildViewControllers()) appendShown(child, out, depth + 1);
}

// Needs a non-null screen, since it is dereferenced at once; appendLayer checks that before
// calling.
std::shared_ptr<ViewController> topOf(std::shared_ptr<ViewController> screen) {
    for (int depth = 0; depth <= kDeepest; ++depth) {
        auto child = screen->visibleChildViewController();
        if (!child) break;
        screen = std::move(child);
    }
    return screen;
}

}  // namespace

// The layer of `outermost`, then the sheet it presents as the layer's
// context, followed by what stands in front of that one. A sheet already
// listed (a screen moved into another layer while it presented) is not
// listed again.
void ScreenOrder::appendLayer(ScreenLayer layer, const std::shared_ptr<ViewController>& outermost,
                              std::vector<ScreenLayer>& out, int depth) {
    // Without an outermost screen no layer is added at all, so every root, sheet or popover layer
    // in the list has at least one screen and its screens.front() may be read.
    if (!outermost || depth > kDeepest) return;
    layer.screens = shownIn(outermost);
    layer.top = topOf(outermost);
    // Without a key window no view lies in one (a view with no superview
    // is not in a window).
    auto window = Application::sharedApplication().keyWindow();
    // Only a direct subview of the window counts, because overlays() compares these views with the
    // window's own subviews. A view that is not loaded is null and fails the test.
    const auto inWindow = [&](const std::shared_ptr<View>& view) {
        return window && view && view->superview() == window.get();
    };
    if (layer.kind == ScreenLayer::Kind::Root && inWindow(outermost->viewIfLoaded()))
        layer.windowViews.push_back(outermost->viewIfLoaded());
    if (layer.kind == ScreenLayer::Kind::Sheet) {
        for (const std::shared_ptr<View>& view :
             {std::shared_ptr<View>(outermost->dimmingView_), outermost->viewIfLoaded()}) {
            if (inWindow(view)) layer.windowViews.push_back(view);
        }
    }
    // Copied before the layer is moved into the list. A reference into the list would not do
    // either: the recursion below appends to it and may reallocate it.
    const auto screens = layer.screens;
    const auto popover = layer.popover;
    out.push_back(std::move(layer));
    for (const auto& screen : screens) {
        auto sheet = screen->presented_;
        if (!sheet) continue;
        // The recursion lists a sheet together with all that stands over it before the next screen
        // is looked at. If a root's screen presents A and A presents B, the order is Root, A, B.
        const bool listed = std::any_of(out.begin(), out.end(), [&](const ScreenLayer& l) {
            return l.kind == ScreenLayer::Kind::Sheet && l.screens.front() == sheet;
        });
        if (listed) continue;
        ScreenLayer over;
        over.kind = ScreenLayer::Kind::Sheet;
        over.presenter = screen;
        over.popover = popover;
        appendLayer(std::move(over), sheet, out, depth + 1);
    }
}

std::vector<ScreenLayer> ScreenOrder::layers() {
    assertMainThread();
    auto& app = Application::sharedApplication();
    std::vector<ScreenLayer> out;
    // The empty layer has the default kind, Root. If there is a root screen its layer is therefore
    // the first in the list, which is where overlays() looks for it.
    if (auto window = app.keyWindow()) appendLayer({}, window->rootViewController(), out, 0);
    for (const auto& popover : app.visiblePopovers()) {
        ScreenLayer layer;
        layer.kind = ScreenLayer::Kind::Popover;
        layer.popover = popover;
        appendLayer(std::move(layer), popover->contentViewController(), out, 0);
    }
    // A screen's alert stands with its screen: listed while one of the
    // layers lists the screen and no sheet stands in front of that layer.
    for (const auto& alert : app.shownAlerts()) {
        if (alert->hasScreen()) {
            // An alert that has a screen is dropped when that screen is gone or covered. The
            // question goes to uncoveredIn with the list built so far: isUncovered would call
            // layers() again from in here and recurse without end.
            const auto screen = alert->screen();
            if (!screen || !uncoveredIn(*screen, out)) continue;
        }
        ScreenLayer layer;
        layer.kind = ScreenLayer::Kind::Alert;
        layer.alert = alert;
        out.push_back(std::move(layer));
    }
    return out;
}

std::vector<std::shared_ptr<ViewController>> ScreenOrder::screens() {
    std::vector<std::shared_ptr<ViewController>> out;
    for (auto& layer : layers()) out.insert(out.end(), layer.screens.begin(), layer.screens.end());
    return out;
}

// The pointer leads into the caller's vector, so it holds only while that vector lives and is not
// changed. The same goes for frontWindowLayer.
const ScreenLayer* ScreenOrder::frontLayer(const std::vector<ScreenLayer>& layers) {
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        if (it->kind != ScreenLayer::Kind::Alert) return &*it;
    }
    return nullptr;
}

const ScreenLayer* ScreenOrder::frontWindowLayer(const std::vector<ScreenLayer>& layers) {
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        if (it->kind == ScreenLayer::Kind::Root || it->kind == ScreenLayer::Kind::Sheet) return &*it;
    }
    return nullptr;
}

std::vector<std::shared_ptr<View>> ScreenOrder::overlays(const std::vector<ScreenLayer>& layers) {
    std::vector<std::shared_ptr<View>> out;
    auto window = Application::sharedApplication().keyWindow();
    if (!window) return out;
    // Null when there is no root layer or the root's view is not directly in the window; every
    // subview then counts as being in front.
    const auto root = !layers.empty() && layers.front().kind == ScreenLayer::Kind::Root &&
                              !layers.front().windowViews.empty()
                          ? layers.front().windowViews.front()
                          : nullptr;
    // A view beneath the root's view lies behind every screen.
    bool inFront = !root;
    for (const auto& view : window->subviews()) {
        // The root's view opens the range but is itself skipped, as it belongs to a layer. With
        // the subviews backdrop, root view, sheet view, popup, only the popup comes out.
        if (view == root) inFront = true;
        const bool ofALayer = std::any_of(layers.begin(), layers.end(), [&](const ScreenLayer& layer) {
            return std::find(layer.windowViews.begin(), layer.windowViews.end(), view) !=
                   layer.windowViews.end();
        });
        if (!inFront || ofALayer) continue;
        // Asked only after the test above, because it logs: the view of a screen that is properly
        // listed must not get this far.
        if (leftBehind(*view)) continue;
        // A phone's action sheet of a screen that is covered stands aside
        // with its screen, its cover too.
        if (ActionSheet::isCoverStandingAside(*view)) continue;
        out.push_back(view);
    }
    return out;
}

bool ScreenOrder::leftBehind(const View& view) {
    // A view with no enclosing screen that is not a sheet's dimming is an ordinary overlay, and is
    // kept.
    if (!view.enclosingViewController() && !dynamic_cast<const SheetDimmingView*>(&view)) return false;
    // Told once per view: the order is asked for at every drawing and touch.
    static std::vector<std::weak_ptr<const View>> told;
    // Weak references keep no view alive, and dropping the expired ones stops the list from
    // growing. It has no lock, so this must stay on the main thread.
    std::erase_if(told, [](const auto& weak) { return weak.expired(); });
    const bool known =
        std::any_of(told.begin(), told.end(), [&](const auto& weak) { return weak.lock().get() == &view; });
    if (!known) {
        told.push_back(view.weak_from_this());
        const auto screen = view.enclosingViewController();
        Log::warning(LogCategory::App, "the window holds " + view.className() +
                                           (screen ? " of " + screen->className() : std::string()) +
                                           ", which is on screen in no layer: it is left out");
    }
    return true;
}

std::vector<std::shared_ptr<ViewController>> ScreenOrder::shownIn(
    const std::shared_ptr<ViewController>& outermost) {
    std::vector<std::shared_ptr<ViewController>> out;
    appendShown(outermost, out, 0);
    return out;
}

// The first layer that lists the screen decides; a screen in no layer is not uncovered. If the
// root layer holds a stack and its top screen, and the top screen presents a form, both of them
// are covered and the form is not.
bool ScreenOrder::uncoveredIn(const ViewController& screen, const std::vector<ScreenLayer>& layers) {
    for (const auto& layer : layers) {
        if (layer.kind == ScreenLayer::Kind::Alert) continue;
        if (std::none_of(layer.screens.begin(), layer.screens.end(),
                         [&](const auto& s) { return s.get() == &screen; }))
            continue;
        // A sheet its screens present is listed in front of it (one of them
        // heads a sheet layer): the whole layer stands behind that sheet.
        const bool covered = std::any_of(layer.screens.begin(), layer.screens.end(), [&](const auto& s) {
            const auto& sheet = s->presented_;
            return sheet && std::any_of(layers.begin(), layers.end(), [&](const ScreenLayer& l) {
                       return l.kind == ScreenLayer::Kind::Sheet && l.screens.front() == sheet;
                   });
        });
        return !covered;
    }
    return false;
}

bool ScreenOrder::isUncovered(const ViewController& screen) {
    return uncoveredIn(screen, layers());
}

bool ScreenOrder::isShown(const ViewController& screen) {
    for (const auto& layer : layers()) {
        if (std::any_of(layer.screens.begin(), layer.screens.end(),
                        [&](const auto& s) { return s.get() == &screen; }))
            return true;
    }
    return false;
}

// Climbs to the outermost parent and compares it with the heads of the layers only. A screen
// covered in its stack is missing from layer.screens, yet its stack still heads a layer, so the
// answer is true where isShown says false.
bool ScreenOrder::holds(const ViewController& screen) {
    const ViewController* outermost = &screen;
    for (int depth = 0; depth <= kDeepest; ++depth) {
        auto parent = outermost->parentViewController();
        if (!parent) break;
        outermost = parent.get();
    }
    for (const auto& layer : layers()) {
        if (!layer.screens.empty() && layer.screens.front().get() == outermost) return true;
    }
    return false;
}

std::vector<std::shared_ptr<View>> ScreenOrder::paintedViews(const ScreenLayer& layer) {
    // appendLayer fills windowViews for root and sheet layers only, so a popover's view is taken
    // from its head screen, and an alert falls through to an empty list.
    if (layer.kind == ScreenLayer::Kind::Popover) {
        if (layer.screens.empty()) return {};
        return {layer.screens.front()->view()};
    }
    return layer.windowViews;
}

// Each entry points at its layer inside the given vector, so the caller must keep that vector
// alive and unchanged while it uses the result; a temporary would leave the pointers dangling.
std::vector<PaintedView> ScreenOrder::painted(const std::vector<ScreenLayer>& layers) {
    std::vector<PaintedView> out;
    for (const auto& layer : layers) {
        for (auto& view : paintedViews(layer)) out.push_back({std::move(view), &layer});
    }
    for (auto& view : overlays(layers)) out.push_back({std::move(view), nullptr});
    return out;
}

}  // namespace platform
