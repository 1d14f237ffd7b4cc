#include "tools/lumora-app/PointerInput.h"

#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/Web/WebView.h"
#include "tools/lumora-app/ScreenTargets.h"

namespace lumora::app {

namespace {

using platform::Application;
using platform::InputResult;
using platform::Point;

bool inside(const platform::Rect& f, Point p) {
    return p.x >= f.minX() && p.x < f.maxX() && p.y >= f.minY() && p.y < f.maxY();
}

// The bar's left and right thirds hold its buttons; its middle third, the
// title, takes no tap.
std::optional<bool> tapOnBar(Point point) {
    for (const auto& nav : barsOnScreen()) {
        const auto bar = barFrameOnScreen(*nav);
        if (!bar || !inside(*bar, point)) continue;
        for (const auto& item : {nav->leftBarItem(), nav->rightBarItem()}) {
            const auto place = item ? barButtonFrameOnScreen(*nav, *item) : std::nullopt;
            if (place && inside(*place, point))
                return platform::ScreenInput::tapBarButton(item) == InputResult::Done;
        }
        return false;
    }
    return std::nullopt;
}

}  // namespace

bool roomToScroll(const platform::ScrollView& scroll, double dx, double dy) {
    const auto size = scroll.frame().size;
    const auto content = scroll.contentSize();
    const auto inset = scroll.contentInset();
    const auto offset = scroll.contentOffset();
    const auto room = [](double move, double at, double low, double high) {
        return (move > 0 && at < high) || (move < 0 && at > low);
    };
    return room(dx, offset.x, -inset.left, content.width - size.width + inset.right) ||
           room(dy, offset.y, -inset.top, content.height - size.height + inset.bottom);
}

bool tapAtPoint(Point point) {
    auto& app = Application::sharedApplication();
    if (app.topAlert()) {
        const auto buttons = platform::alertButtonFramesOnScreen(app);
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (inside(buttons[i], point))
                return platform::ScreenInput::chooseAlertButton(static_cast<int>(i)) == InputResult::Done;
        }
        return false;
    }
    // A phone's sheet: its buttons where they are drawn; the dim cover
    // around them takes the click and does nothing.
    if (auto sheet = platform::ActionSheet::frontSheet(); sheet && !sheet->isInPopover()) {
        const auto buttons = platform::actionSheetButtonFramesOnScreen(app);
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (inside(buttons[i], point))
                return platform::ScreenInput::chooseSheetButton(static_cast<int>(i)) == InputResult::Done;
        }
        return false;
    }
    auto root = inputRoot();
    if (!root) return false;
    // Outside the front popover (a tablet's sheet among them) a click is a
    // tap outside it, which closes it when its delegate lets it.
    const bool popoverOpen = inputLayer() != InputLayer::Popup && popoverInFront();
    if (popoverOpen && !inside(platform::popoverFrameOnScreen(app, *app.visiblePopovers().back()), point))
        return platform::ScreenInput::tapOutsidePopover() == InputResult::Done;
    // Bars lie beneath a popup laid over the screen; the front popover
    // shows its own stack's bar.
    if (inputLayer() == InputLayer::Screen) {
        if (const auto onBar = tapOnBar(point)) return *onBar;
    }
    const auto taker = viewTakingFingerAt(root, point);
    if (!taker) return false;
    // A web page takes the tap where it landed.
    for (auto* v = taker.get(); v; v = v->superview()) {
        if (auto* web = dynamic_cast<platform::WebView*>(v)) {
            const auto origin = windowFrame(*web).origin;
            return web->tapAtPoint(Point{point.x - origin.x, point.y - origin.y});
        }
    }
    // A segmented control takes the segment under the pointer.
    if (auto* segments = dynamic_cast<platform::SegmentedControl*>(taker.get())) {
        const auto frame = windowFrame(*segments);
        return segments->userSelectSegment(
            segments->segmentAtPoint(Point{point.x - frame.minX(), point.y - frame.minY()}));
    }
    return tapTarget(Target{taker, nullptr, {}}, {}) == InputResult::Done;
}

bool scrollAtPoint(Point point, double dx, double dy) {
    if (Application::sharedApplication().topAlert()) return false;
    // Every scroll view under the pointer, back to front.
    std::vector<std::shared_ptr<platform::ScrollView>> under;
    std::function<void(const std::shared_ptr<platform::View>&)> walk =
        [&](const std::shared_ptr<platform::View>& v) {
            if (!v->isVisible() || !v->isUserInteractionEnabled()) return;
            if (auto scroll = std::dynamic_pointer_cast<platform::ScrollView>(v);
                scroll && scroll->isScrollEnabled() && inside(windowFrame(*scroll), point))
                under.push_back(scroll);
            for (const auto& sub : v->subviews()) walk(sub);
        };
    if (auto root = inputRoot()) walk(root);
    // The front-most one that has room that way takes the wheel, as one
    // that is at its end hands it on to the one holding it.
    for (auto it = under.rbegin(); it != under.rend(); ++it) {
        if (auto* web = dynamic_cast<platform::WebView*>((*it)->superview());
            web && web->scrollView() == *it) {
            if (dragsPage(*web, dx, dy)) return true;
            continue;
        }
        if (roomToScroll(**it, dx, dy)) return (*it)->userScroll(dx, dy);
    }
    return false;
}

bool dragsPage(platform::WebView& web, double dx, double dy) {
    const auto page = web.scrollView();
    if (!page->isScrollEnabled() || !page->isUserInteractionEnabled()) return false;
    // Its own drag decides on the browser's newest measure of the page,
    // which it waits for first: whether it moved is its room.
    const auto before = page->contentOffset();
    page->userScroll(dx, dy);
    return page->contentOffset() != before;
}

std::string targetFramesOnScreen() {
    std::ostringstream s;
    auto line = [&s](const std::string& label, const platform::Rect& f) {
        s << label << '\t' << f.minX() << '\t' << f.minY() << '\t' << f.width() << '\t' << f.height() << '\n';
    };
    auto& app = Application::sharedApplication();
    if (auto alert = app.topAlert()) {
        const auto buttons = platform::alertButtonFramesOnScreen(app);
        for (std::size_t i = 0; i < buttons.size(); ++i)
            line(alert->buttonTitleAtIndex(static_cast<int>(i)), buttons[i]);
        return s.str();
    }
    if (auto sheet = platform::ActionSheet::frontSheet(); sheet && !sheet->isInPopover()) {
        const auto buttons = platform::actionSheetButtonFramesOnScreen(app);
        for (std::size_t i = 0; i < buttons.size(); ++i)
            line(sheet->buttonTitleAtIndex(static_cast<int>(i)), buttons[i]);
        return s.str();
    }
    const auto bars = barsOnScreen();
    for (const auto& t : targetsOnScreen()) {
        if (t.view) line(t.view->accessibilityLabel(), windowFrame(*t.view));
        // A bar button where a click takes it.
        for (const auto& nav : t.item ? bars : decltype(bars){}) {
            if (const auto place = barButtonFrameOnScreen(*nav, *t.item))
                line(t.item->accessibilityLabel(), *place);
        }
    }
    return s.str();
}

}  // namespace lumora::app
