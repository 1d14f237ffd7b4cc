/*
 * Turns touches into highlight changes and events, and calls the registered actions whose mask
 * matches. A touch is either a whole tap through handleTap() or a sequence opened by touchBegan()
 * and closed by touchEnded() or touchCancelled(), with tracking_ marking the open sequence. Flags
 * are updated before the event goes out, so an action sees the new state.
 */
#include "Platform/UI/Control.h"

#include "Platform/UI/ViewClassBuilder.h"

namespace platform {

std::uint32_t Control::state() const {
    // Disabled is returned alone: a disabled control that is also selected gives 2, not 6, while
    // selected and highlighted gives 5.
    if (!enabled_) return ControlStateDisabled;
    std::uint32_t s = ControlStateNormal;
    if (selected_) s |= ControlStateSelected;
    if (highlighted_) s |= ControlStateHighlighted;
    return s;
}

void Control::addAction(ControlEvents events, Action action) {
    if (events == 0 || !action) return;
    actions_.push_back(Entry{events, std::move(action)});
}

bool Control::hasActionsFor(ControlEvents events) const {
    for (const auto& e : actions_) {
        if (e.events & events) return true;
    }
    return false;
}

void Control::sendActionsForControlEvents(ControlEvents events) {
    // An action may add or remove actions, or release the screen that owns
    // this control: work on a copy and keep the control alive meanwhile.
    auto self = weak_from_this().lock();
    auto snapshot = actions_;
    for (auto& e : snapshot) {
        // An entry runs at most once per call, even when several of its bits match.
        if (e.events & events) e.action(*this);
    }
}

bool Control::handleTap() {
    if (!enabled_) return false;
    // Holds the control across both sends, since a touch-down action may release it.
    auto self = weak_from_this().lock();
    setHighlighted(true);
    sendActionsForControlEvents(ControlEventTouchDown);
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchUpInside);
    return true;
}

bool Control::touchBegan() {
    // A second touch is refused while one is being tracked.
    if (!enabled_ || tracking_) return false;
    auto self = weak_from_this().lock();
    tracking_ = true;
    touchInside_ = true;
    setHighlighted(true);
    sendActionsForControlEvents(ControlEventTouchDown);
    return true;
}

bool Control::touchMoved(bool inside) {
    if (!tracking_) return false;
    auto self = weak_from_this().lock();
    // A move that stays on the same side is accepted but sends nothing.
    if (inside == touchInside_) return true;
    touchInside_ = inside;
    setHighlighted(inside);
    sendActionsForControlEvents(inside ? ControlEventTouchDragEnter : ControlEventTouchDragExit);
    return true;
}

bool Control::touchEnded() {
    if (!tracking_) return false;
    auto self = weak_from_this().lock();
    // Cleared before the send, so an action finds tracking over and may begin a new touch.
    tracking_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(touchInside_ ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
    return true;
}

bool Control::touchCancelled() {
    if (!tracking_) return false;
    auto self = weak_from_this().lock();
    tracking_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchCancel);
    return true;
}

std::string Control::stateFlags() const {
    std::string out;
    if (!enabled_) out += " (disabled)";
    if (selected_) out += " (selected)";
    return out;
}

void Control::registerInterfaceClass(ViewClassRegistry& registry) {
    ViewClassBuilder<Control>("Control", "View")
        .factory(nullptr)  // files name its subclasses only
        .boolean("enabled", &Control::setEnabled)
        .boolean("selected", &Control::setSelected)
        .registerIn(registry);
}

}  // namespace platform
