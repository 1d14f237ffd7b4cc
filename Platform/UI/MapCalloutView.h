#pragma once

#include <memory>
#include <string>

#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

namespace platform {

// The bubble a map shows above its selected annotation: the title, the
// subtitle under it when there is one, and the annotation view's right
// accessory. Its arrow points down at the anchor the map gives; the bubble
// stays inside the map's bounds however near the edge the anchor lies.
// Main thread only.
class MapCalloutView : public View {
public:
    static constexpr double kArrowHeight = 9;
    static constexpr double kArrowHalfWidth = 9;
    static constexpr double kMargin = 8;
    static constexpr double kMinimumWidth = 80;
    static constexpr double kTitleSize = 15;
    static constexpr double kSubtitleSize = 12;

    MapCalloutView(std::string title, std::string subtitle, std::shared_ptr<View> accessory);
    std::string className() const override { return "MapCalloutView"; }
    void draw(DrawContext& context) const override;

    // Sizes and places the bubble for an anchor in the map's coordinates,
    // within bounds (the map's).
    void placeAt(Point anchor, Rect bounds);

    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Label>& subtitleLabel() const { return subtitleLabel_; }
    const std::shared_ptr<View>& accessory() const { return accessory_; }
    // Where the arrow's tip lies, in the bubble's own coordinates.
    double arrowX() const { return arrowX_; }

    // A tap on the bubble itself changes nothing (the map under it would
    // otherwise take it and close the bubble).
    bool acceptsTap() const override { return true; }
    bool handleTap() override { return true; }

private:
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> subtitleLabel_;
    std::shared_ptr<View> accessory_;
    double arrowX_ = 0;
};

}  // namespace platform
