#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "Platform/UI/AnnotationView.h"
#include "Platform/UI/MapAnnotation.h"

namespace lumora {

// The pin of one item of the map screen's list: its place, its name and
// company, and the item's index in the list (decimal text, as the list
// numbers its items from 0).
class ServiceAnnotation : public platform::PointAnnotation {
public:
    explicit ServiceAnnotation(platform::LocationCoordinate2D coordinate) : PointAnnotation(coordinate) {}

    const std::string& serviceIndex() const { return serviceIndex_; }
    void setServiceIndex(std::size_t index) { serviceIndex_ = std::to_string(index); }
    // The index as a number; nothing when the text is none.
    std::optional<std::size_t> index() const;

private:
    std::string serviceIndex_;
};

// A pin that opens the details of the item it stands for: only a pin of a
// map with content to print carries the item's index.
class ServicePinAnnotationView : public platform::PinAnnotationView {
public:
    using PinAnnotationView::PinAnnotationView;
    std::optional<std::size_t> serviceIndex() const { return serviceIndex_; }
    void setServiceIndex(std::optional<std::size_t> index) { serviceIndex_ = index; }

private:
    std::optional<std::size_t> serviceIndex_;
};

}  // namespace lumora
