#pragma once

#include <string>

#include "Platform/Foundation/AsciiText.h"

namespace lumora {

// Whether `path` lies inside `folder` at any depth, compared by whole path
// segments without regard to case: "/Photos" holds "/photos/a.png" and
// "/Photos/Trip/b.pdf", never "/Photos Old/c.png"; Box's id path "0/12"
// holds "0/12/9", never "0/123/9". A folder of "/" (or nothing) holds
// every path.
inline bool liesInFolder(const std::string& path, const std::string& folder) {
    const auto p = platform::asciiLowercased(path);
    auto f = platform::asciiLowercased(folder);
    while (!f.empty() && f.back() == '/') f.pop_back();
    if (f.empty()) return !p.empty();
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

}  // namespace lumora
