#include "tools/lumora-app/ScreenTargets.h"

#include <cstdlib>

#include "Platform/UI/Application.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/SplitViewController.h"
#include "tools/lumora-app/CommandText.h"

namespace lumora::app {

using platform::Application;
using platform::InputResult;

std::vector<std::shared_ptr<platform::NavigationController>> barsOnScreen() {
    std::vector<std::shared_ptr<platform::NavigationController>> bars;
    auto top = Application::sharedApplication().topViewController();
    if (!top) return bars;
    if (auto split = std::dynamic_pointer_cast<platform::SplitViewController>(top)) {
        for (const auto& nav : split->paneNavigationControllers()) bars.push_back(nav);
    } else if (auto nav = top->navigationController()) {
        bars.push_back(nav);
    }
    return bars;
}

std::shared_ptr<platform::View> inputRoot() {
    auto& app = Application::sharedApplication();
    if (!app.visiblePopovers().empty()) {
        auto content = app.visiblePopovers().back()->topContentViewController();
        return content ? content->view() : nullptr;
    }
    auto top = app.topViewController();
    return top ? top->view() : nullptr;
}

namespace {

bool shownChain(const platform::View& v) {
    for (const platform::View* p = &v; p; p = p->superview()) {
        if (p->isHidden() || !p->isUserInteractionEnabled()) return false;
    }
    return true;
}

}  // namespace

void collectViews(const std::shared_ptr<platform::View>& view,
                  std::vector<std::shared_ptr<platform::View>>& out) {
    if (!view || view->isHidden()) return;
    if (view->acceptsTap() && shownChain(*view)) out.push_back(view);
    for (const auto& sub : view->subviews()) collectViews(sub, out);
}

platform::Rect windowFrame(const platform::View& view) {
    platform::Rect frame = view.frame();
    for (const platform::View* p = view.superview(); p; p = p->superview()) {
        frame.origin.x += p->frame().minX();
        frame.origin.y += p->frame().minY();
        if (const auto* scroll = dynamic_cast<const platform::ScrollView*>(p)) {
            frame.origin.x -= scroll->contentOffset().x;
            frame.origin.y -= scroll->contentOffset().y;
        }
    }
    return frame;
}

InputResult tapTarget(const Target& t, const std::string& word) {
    if (t.item) return platform::ScreenInput::tap(t.item->title());
    if (t.view) {
        const auto label = t.view->accessibilityLabel();
        if (!label.empty()) return platform::ScreenInput::tap(label);
        if (t.view->tag() != 0) return platform::ScreenInput::tapTag(t.view->tag());
        return t.view->handleTap() ? InputResult::Done : InputResult::NoEffect;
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
