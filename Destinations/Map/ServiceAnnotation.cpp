/*
 * Reads a pin's index text back into a number, accepting it only if the whole text is decimal
 * digits that fit.
 */
#include "Destinations/Map/ServiceAnnotation.h"

#include <charconv>

namespace lumora {

std::optional<std::size_t> ServiceAnnotation::index() const {
    std::size_t value = 0;
    const char* end = serviceIndex_.data() + serviceIndex_.size();
    const auto read = std::from_chars(serviceIndex_.data(), end, value);
    if (serviceIndex_.empty() || read.ec != std::errc() || read.ptr != end) return std::nullopt;
    return value;
}

}  // namespace lumora
