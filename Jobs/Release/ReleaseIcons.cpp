#include "Jobs/Release/ReleaseIcons.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace lumora {

namespace {

// Release method to the directory's image of it ("c1" to "c7"). A job
// without a method reads as 0, as its row always did.
constexpr std::pair<std::int64_t, int> kReleaseIcons[] = {{0, 9},  {1, 10}, {2, 11}, {3, 12},
                                                          {4, 13}, {5, 14}, {6, 15}};

}  // namespace

std::optional<int> ReleaseIcons::imageTypeFor(std::optional<std::int64_t> releaseTypeId) {
    const std::int64_t id = releaseTypeId.value_or(0);
    const auto found = std::find_if(std::begin(kReleaseIcons), std::end(kReleaseIcons),
                                    [id](const auto& entry) { return entry.first == id; });
    if (found == std::end(kReleaseIcons)) return std::nullopt;
    return found->second;
}

}  // namespace lumora
