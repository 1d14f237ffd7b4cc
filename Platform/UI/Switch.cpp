#include "Platform/UI/Switch.h"

namespace platform {

bool Switch::handleTap() {
    if (!isEnabled()) return false;
    auto self = weak_from_this().lock();
    on_ = !on_;
    sendActionsForControlEvents(ControlEventValueChanged);
    return true;
}

}  // namespace platform
