#pragma once

#include "Platform/UI/Control.h"

namespace platform {

class ViewClassRegistry;

// An on/off switch. A tap flips it and reports a value change; setOn is the
// program's own change and reports nothing.
class Switch : public Control {
public:
    Switch() = default;
    explicit Switch(Rect frame) : Control(frame) {}
    std::string className() const override { return "Switch"; }
    // Makes files able to name the class and set its properties.
    static void registerInterfaceClass(ViewClassRegistry& registry);
    void draw(DrawContext& context) const override;

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false) { on_ = on; }

    bool handleTap() override;

protected:
    std::string describeContent() const override { return (on_ ? " on" : " off") + stateFlags(); }

private:
    bool on_ = false;
};

}  // namespace platform
