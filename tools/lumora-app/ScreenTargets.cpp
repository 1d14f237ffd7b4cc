#include "tools/lumora-app/ScreenTargets.h"

#include <cstdlib>

#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/SplitViewController.h"
#include "Platform/UI/TextField.h"
#include "tools/lumora-app/CommandText.h"

namespace lumora::app {

using platform::Application;
using platform::InputResult;

namespace {

bool shownChain(const platform::View& v) {
    for (const platform::View* p = &v; p; p = p->superview()) {
        if (p->isHidden() || !p->isUserInteractionEnabled()) return false;
    }
    return true;
}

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

}  // namespace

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
            if (sheet->isInPopover()) collectViews(inputRoot(), views);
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
            if (item && item->isEnabled()) targets.push_back({nullptr, item, "bar " + quoted(item->title())});
        }
    }
    std::vector<std::shared_ptr<platform::View>> views;
    collectViews(inputRoot(), views);
    for (const auto& v : views) targets.push_back({v, nullptr, viewLine(*v)});
    return targets;
}

std::vector<std::shared_ptr<platform::NavigationController>> barsOnScreen() {
    std::vector<std::shared_ptr<platform::NavigationController>> bars;
    // An open popover takes every finger: its own stack's bar is the one.
    const auto& popovers = Application::sharedApplication().visiblePopovers();
    if (!popovers.empty()) {
        if (auto nav = std::dynamic_pointer_cast<platform::NavigationController>(
                popovers.back()->contentViewController()))
            bars.push_back(nav);
        return bars;
    }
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
    if (auto overlay = app.frontOverlay()) return overlay;
    if (!app.visiblePopovers().empty()) {
        auto content = app.visiblePopovers().back()->topContentViewController();
        return content ? content->view() : nullptr;
    }
    auto top = app.topViewController();
    return top ? top->view() : nullptr;
}

void collectViews(const std::shared_ptr<platform::View>& view,
                  std::vector<std::shared_ptr<platform::View>>& out) {
    if (!view || view->isHidden()) return;
    const bool touchable =
        view->acceptsTap() || view->handlesTouches() || !view->gestureRecognizers().empty();
    if (touchable && shownChain(*view)) out.push_back(view);
    for (const auto& sub : view->subviews()) collectViews(sub, out);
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

InputResult tapTarget(const Target& t, const std::string& word) {
    if (t.alertButton >= 0) return platform::ScreenInput::chooseAlertButton(t.alertButton);
    if (t.sheetButton >= 0) return platform::ScreenInput::chooseSheetButton(t.sheetButton);
    if (t.item) return platform::ScreenInput::tap(t.item->title());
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
