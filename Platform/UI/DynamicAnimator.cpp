/*
 * Lands an added snap at once by moving its item's centre, then records it; null is ignored.
 */
#include "Platform/UI/DynamicAnimator.h"

#include "Platform/UI/View.h"

namespace platform {

void DynamicAnimator::addBehavior(std::shared_ptr<SnapBehavior> behavior) {
    if (!behavior) {
        return;
    }
    if (auto item = behavior->item()) {
        item->setCenter(behavior->snapPoint());
    }
    behaviors_.push_back(std::move(behavior));
}

}  // namespace platform
