#include "Platform/UI/ScreenInput.h"

#include <functional>

#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Control.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/ViewController.h"

namespace platform {

namespace {

// Front-most first: a view's subviews are in front of it, later ones in
// front of earlier ones.
View* findShown(View& view, const std::function<bool(const View&)>& match) {
    if (!view.isVisible()) return nullptr;
    const auto& subs = view.subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        if (View* found = findShown(**it, match)) return found;
    }
    return match(view) ? &view : nullptr;
}

InputResult tapView(View* target) {
    View* handler = target;
    while (handler && !handler->acceptsTap()) handler = handler->superview();
    if (!handler) return InputResult::NoEffect;
    for (View* v = handler; v; v = v->superview()) {
        if (!v->isUserInteractionEnabled()) return InputResult::NotInteractive;
    }
    if (auto* control = dynamic_cast<Control*>(handler); control && !control->isEnabled())
        return InputResult::NotInteractive;
    auto keep = handler->weak_from_this().lock();
    return handler->handleTap() ? InputResult::Done : InputResult::NoEffect;
}

InputResult tapMatching(const std::function<bool(const View&)>& viewMatch,
                        const std::function<bool(const BarButtonItem&)>& itemMatch) {
    assertMainThread();
    auto& app = Application::sharedApplication();
    if (app.topAlert()) return InputResult::Blocked;
    auto top = app.topViewController();
    if (!top) return InputResult::NotFound;
    auto root = top->view();
    if (View* found = findShown(*root, viewMatch)) return tapView(found);
    if (auto nav = top->navigationController(); nav && !nav->isNavigationBarHidden() && nav->topViewController() == top) {
        for (const auto& item : {nav->leftBarItem(), nav->rightBarItem()}) {
            if (item && itemMatch(*item)) return item->tap() ? InputResult::Done : InputResult::NotInteractive;
        }
    }
    return InputResult::NotFound;
}

// A key goes to the field being edited, unless an alert is in front.
InputResult withFirstResponder(const std::function<bool(TextField&)>& key) {
    assertMainThread();
    auto& app = Application::sharedApplication();
    if (app.topAlert()) return InputResult::Blocked;
    auto field = app.firstResponder();
    if (!field) return InputResult::NoFirstResponder;
    return key(*field) ? InputResult::Done : InputResult::NoEffect;
}

}  // namespace

InputResult ScreenInput::tap(std::string_view label) {
    if (label.empty()) return InputResult::NotFound;  // every unnamed view would match
    return tapMatching([&](const View& v) { return v.accessibilityLabel() == label; },
                       [&](const BarButtonItem& item) { return item.accessibilityLabel() == label; });
}

InputResult ScreenInput::tapTag(int tag) {
    return tapMatching([&](const View& v) { return v.tag() == tag; },
                       [&](const BarButtonItem& item) { return item.tag() == tag; });
}

InputResult ScreenInput::typeText(const std::string& text) {
    return withFirstResponder([&](TextField& field) { return field.insertText(text); });
}

InputResult ScreenInput::deleteBackward() {
    return withFirstResponder([](TextField& field) { return field.deleteBackward(); });
}

InputResult ScreenInput::pressReturn() {
    return withFirstResponder([](TextField& field) { return field.pressReturn(); });
}

InputResult ScreenInput::chooseAlertButton(int index) {
    assertMainThread();
    auto alert = Application::sharedApplication().topAlert();
    if (!alert) return InputResult::NotFound;
    return alert->clickButtonAtIndex(index) ? InputResult::Done : InputResult::NotFound;
}

InputResult ScreenInput::chooseAlertButton(const std::string& title) {
    assertMainThread();
    auto alert = Application::sharedApplication().topAlert();
    if (!alert) return InputResult::NotFound;
    int index = alert->indexOfButtonTitled(title);
    if (index < 0) return InputResult::NotFound;
    return chooseAlertButton(index);
}

const char* ScreenInput::describeResult(InputResult result) {
    switch (result) {
        case InputResult::Done: return "done";
        case InputResult::NotFound: return "not found";
        case InputResult::Blocked: return "an alert is open";
        case InputResult::NotInteractive: return "does not take touches";
        case InputResult::NoEffect: return "nothing happened";
        case InputResult::NoFirstResponder: return "no text field is being edited";
    }
    return "?";
}

}  // namespace platform
