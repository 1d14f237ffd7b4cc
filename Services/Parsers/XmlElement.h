#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumora {

// The frame of one open element while a reply is read. A frame fills one
// cache line, so that finding one by depth is a shift.
struct alignas(64) XmlElement {
    // Characters collected for the element; only those before its first
    // child element count, so mixed content after a child is dropped (the
    // dispatcher stops expat handing over text once a child has ended).
    std::string text;
    // Length of the dispatcher's path before this element was appended, so
    // the element end can cut the path back without searching it.
    std::size_t parentPathLength = 0;
    // Bit i set: the path of this element contains the section of the i-th
    // registered parser. Worked out once at the start and reused at the end.
    std::uint64_t sectionMatches = 0;
};

}  // namespace lumora
