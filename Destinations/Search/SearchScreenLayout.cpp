/*
 * Places the search bar at the given top, stretches the covering views over the same area beneath
 * it, and centres the loading box there.
 */
#include "Destinations/Search/SearchScreenLayout.h"

#include <algorithm>

namespace lumora {

namespace {

// How far below the search bar the loading box stands.
constexpr double kLoadingBoxDrop = 40;

}  // namespace

void layoutBelowSearchBar(const platform::View& root, double top, platform::SearchBar& bar,
                          std::initializer_list<platform::View*> coverings, platform::View& loading) {
    const double width = root.bounds().width();
    const double listTop = top + platform::SearchBar::kHeight;
    // With a root of 320 by 480, top 64 and a bar height of, say, 44, the list starts at 108 and
    // is 372 high; a root shorter than that start gives height 0.
    const auto list =
        platform::Rect::make(0, listTop, width, std::max(0.0, root.bounds().height() - listTop));
    bar.setFrame(platform::Rect::make(0, top, width, platform::SearchBar::kHeight));
    for (auto* covering : coverings)
        if (covering) covering->setFrame(list);
    auto box = loading.frame();
    // Only the position changes; the box keeps its size.
    box.origin = {(width - box.width()) / 2, listTop + kLoadingBoxDrop};
    loading.setFrame(box);
}

}  // namespace lumora
