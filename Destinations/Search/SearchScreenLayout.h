#pragma once

#include <initializer_list>

#include "Platform/UI/SearchBar.h"
#include "Platform/UI/View.h"

namespace lumora {

// The face both search screens share: the search bar across the top, under
// the navigation bar (`top` points down), and below it, each over the rest
// of the root view, the list and what covers it (the empty view, the
// dimming layer, the banners' container); the loading overlay, a box of its
// own width and height, centred across the list near its top. Main thread
// only.
void layoutBelowSearchBar(const platform::View& root, double top, platform::SearchBar& bar,
                          std::initializer_list<platform::View*> coverings, platform::View& loading);

}  // namespace lumora
