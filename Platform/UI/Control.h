#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Platform/UI/View.h"

namespace platform {

class ViewClassRegistry;

// Events a control reports; a mask of them selects actions.
enum ControlEvent : std::uint32_t {
    ControlEventTouchDown = 1u << 0,
    ControlEventTouchUpInside = 1u << 1,
    ControlEventValueChanged = 1u << 2,
    ControlEventEditingDidBegin = 1u << 3,
    ControlEventEditingChanged = 1u << 4,
    ControlEventEditingDidEnd = 1u << 5,
    ControlEventEditingDidEndOnExit = 1u << 6,
    ControlEventTouchDragEnter = 1u << 7,
    ControlEventTouchDragExit = 1u << 8,
    ControlEventTouchUpOutside = 1u << 9,
    ControlEventTouchCancel = 1u << 10,
};
using ControlEvents = std::uint32_t;

// A control's state, a mask as on the device: normal is no bit set.
enum ControlState : std::uint32_t {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1u << 0,
    ControlStateDisabled = 1u << 1,
    ControlStateSelected = 1u << 2,
};

// A view that reports user actions to target-actions: functions registered
// for a mask of events, called in the order they were added.
class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;

    Control() = default;
    explicit Control(Rect frame) : View(frame) {}
    std::string className() const override { return "Control"; }
    // Makes files able to name the class and set its properties.
    static void registerInterfaceClass(ViewClassRegistry& registry);

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool isSelected() const { return selected_; }
    void setSelected(bool on) { selected_ = on; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on) { highlighted_ = on; }
    // Disabled wins over selected, which combines with highlighted.
    std::uint32_t state() const;

    void addAction(ControlEvents events, Action action);
    void removeAllActions() { actions_.clear(); }
    bool hasActionsFor(ControlEvents events) const;
    // Calls the actions of every event in the mask, whatever the state (as
    // a program may). A user's tap goes through handleTap instead, which a
    // disabled control ignores.
    void sendActionsForControlEvents(ControlEvents events);

    bool acceptsTap() const override { return true; }
    // Touch down, then touch up inside, when enabled.
    bool handleTap() override;

    // One touch, step by step (ScreenInput::touch): down highlights;
    // dragging out and back in reports drag exit and drag enter (once per
    // crossing) and the highlight follows; lifting reports up inside or up
    // outside; a cancel (the system took the touch) reports touch cancel.
    // A disabled control, or a step out of order, does nothing (false).
    bool touchBegan();
    bool touchMoved(bool inside);
    bool touchEnded();
    bool touchCancelled();
    bool isTracking() const { return tracking_; }

protected:
    std::string stateFlags() const;

private:
    struct Entry {
        ControlEvents events;
        Action action;
    };
    std::vector<Entry> actions_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
};

}  // namespace platform
