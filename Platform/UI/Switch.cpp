/*
 * Turns a tap into a flipped state and registers the class for interface files.
 */
#include "Platform/UI/Switch.h"

#include "Platform/UI/ViewClassBuilder.h"

namespace platform {

bool Switch::handleTap() {
    if (!isEnabled()) return false;
    // An action may release the switch, so self keeps it alive until the return.
    auto self = weak_from_this().lock();
    on_ = !on_;
    sendActionsForControlEvents(ControlEventValueChanged);
    return true;
}

void Switch::registerInterfaceClass(ViewClassRegistry& registry) {
    ViewClassBuilder<Switch>("Switch", "Control")
        .boolean("on", [](Switch& s, bool on) { s.setOn(on); })
        .registerIn(registry);
}

}  // namespace platform
