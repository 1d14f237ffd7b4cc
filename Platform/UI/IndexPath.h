#pragma once

#include <compare>
#include <cstddef>

namespace platform {

// A row of a table: its section and its row within the section.
struct IndexPath {
    std::size_t section = 0;
    std::size_t row = 0;

    static constexpr IndexPath forRow(std::size_t row, std::size_t section) {
        return IndexPath{section, row};
    }
    friend constexpr auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

}  // namespace platform
