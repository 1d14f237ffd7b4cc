#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UI/Control.h"

namespace platform {

class ViewClassRegistry;

// A row of segments, at most one selected (-1: none). The user's choice of
// another segment reports value changed; a momentary control selects
// nothing lasting but reports every choice (its actions read the segment
// chosen as the selected one, which is cleared after them). A segment may
// be disabled on its own: the user cannot choose it, and it is drawn dimmed.
class SegmentedControl : public Control {
public:
    static constexpr int NoSegment = -1;

    SegmentedControl() = default;
    explicit SegmentedControl(std::vector<std::string> items) : items_(std::move(items)) {}
    std::string className() const override { return "SegmentedControl"; }
    // Makes files able to name the class and set its properties.
    static void registerInterfaceClass(ViewClassRegistry& registry);
    void draw(DrawContext& context) const override;

    int numberOfSegments() const { return static_cast<int>(items_.size()); }
    const std::vector<std::string>& items() const { return items_; }
    void setItems(std::vector<std::string> items);
    // "" for an index out of range.
    std::string titleForSegmentAtIndex(int index) const;
    void setTitleForSegmentAtIndex(std::string title, int index);
    // The program's choice (not reported); out of range selects none.
    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int index);
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool on) { momentary_ = on; }
    // Every segment starts enabled; an index out of range changes nothing
    // and reads as not enabled (there is nothing to choose there).
    void setEnabledForSegmentAtIndex(bool enabled, int index);
    bool isEnabledForSegmentAtIndex(int index) const;

    // The user's tap on a segment; false when the control or the segment is
    // disabled, or the index is out of range.
    bool userSelectSegment(int index);
    // The segment under a point of the control (segments share its width
    // equally); NoSegment outside it.
    int segmentAtPoint(Point local) const;
    // The segment whose title is `title`; NoSegment for none.
    int segmentTitled(std::string_view title) const;
    // A tap with no segment named chooses nothing.
    bool handleTap() override { return false; }

protected:
    std::string describeContent() const override;
    std::string defaultAccessibilityLabel() const override { return titleForSegmentAtIndex(selected_); }

private:
    std::vector<std::string> items_;
    // Indexes of the segments disabled on their own.
    std::set<int> disabledSegments_;
    int selected_ = NoSegment;
    bool momentary_ = false;
};

}  // namespace platform
