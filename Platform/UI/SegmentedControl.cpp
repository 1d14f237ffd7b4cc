/*
 * Keeps the titles of a row of segments, the selected index and the indexes disabled on their own,
 * and turns the user's choice into value-changed events. segmentAtPoint finds the index under a
 * point, and userSelectSegment checks an index, stores it and reports it. The setters the program
 * calls change state without sending events. Stored indexes must stay below the number of titles,
 * so setItems trims them when the list is replaced.
 */
#include "Platform/UI/SegmentedControl.h"

#include <algorithm>

#include "Platform/UI/ViewClassBuilder.h"

namespace platform {

void SegmentedControl::setItems(std::vector<std::string> items) {
    items_ = std::move(items);
    // The choice is kept by position, not by title: with index 1 selected, a new list of three
    // leaves index 1 selected, and a new list of one selects none.
    if (selected_ >= numberOfSegments()) selected_ = NoSegment;
    // A segment that is gone takes its state with it.
    disabledSegments_.erase(disabledSegments_.lower_bound(numberOfSegments()), disabledSegments_.end());
}

void SegmentedControl::setEnabledForSegmentAtIndex(bool enabled, int index) {
    if (index < 0 || index >= numberOfSegments()) return;
    if (enabled) {
        disabledSegments_.erase(index);
    } else {
        disabledSegments_.insert(index);
    }
}

bool SegmentedControl::isEnabledForSegmentAtIndex(int index) const {
    return index >= 0 && index < numberOfSegments() && !disabledSegments_.count(index);
}

std::string SegmentedControl::titleForSegmentAtIndex(int index) const {
    return index >= 0 && index < numberOfSegments() ? items_[static_cast<std::size_t>(index)] : std::string();
}

void SegmentedControl::setTitleForSegmentAtIndex(std::string title, int index) {
    if (index >= 0 && index < numberOfSegments()) items_[static_cast<std::size_t>(index)] = std::move(title);
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
    selected_ = index >= 0 && index < numberOfSegments() ? index : NoSegment;
}

int SegmentedControl::segmentAtPoint(Point local) const {
    const double width = bounds().width();
    if (items_.empty() || width <= 0 || local.x < 0 || local.x >= width || local.y < 0 ||
        local.y >= bounds().height())
        return NoSegment;
    // Three segments over 300 points take 100 each, so x = 250 gives 2.5 and index 2. The clamp
    // below covers an x just under the right edge whose quotient rounds up to the count.
    const int index = static_cast<int>(local.x / (width / static_cast<double>(items_.size())));
    return std::min(index, numberOfSegments() - 1);
}

int SegmentedControl::segmentTitled(std::string_view title) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i] == title) return static_cast<int>(i);
    }
    return NoSegment;
}

bool SegmentedControl::userSelectSegment(int index) {
    if (!isEnabled() || !isEnabledForSegmentAtIndex(index)) return false;
    // An action may drop the last other reference to the control; this one keeps it alive for the
    // write to selected_ after the actions.
    auto self = weak_from_this().lock();
    if (momentary_) {
        // The actions ask which segment was pressed, as on the device.
        selected_ = index;
        sendActionsForControlEvents(ControlEventValueChanged);
        selected_ = NoSegment;
        return true;
    }
    // Choosing the selected segment again is accepted but sends no event.
    if (index == selected_) return true;
    selected_ = index;
    sendActionsForControlEvents(ControlEventValueChanged);
    return true;
}

std::string SegmentedControl::describeContent() const {
    std::string out = " [";
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i) out += "|";
        out += quoteForDescription(items_[i]);
        if (static_cast<int>(i) == selected_) out += "*";
        if (disabledSegments_.count(static_cast<int>(i))) out += " (disabled)";
    }
    return out + "]" + stateFlags();
}

void SegmentedControl::registerInterfaceClass(ViewClassRegistry& registry) {
    ViewClassBuilder<SegmentedControl>("SegmentedControl", "Control")
        .strings("segments", &SegmentedControl::setItems)
        .integer("selectedSegmentIndex", &SegmentedControl::setSelectedSegmentIndex)
        .boolean("momentary", &SegmentedControl::setMomentary)
        .registerIn(registry);
}

}  // namespace platform
