#include "Destinations/Search/SearchScreenLayout.h"

#include <algorithm>

namespace lumora {

void layoutBelowSearchBar(const platform::View& root, double top, platform::SearchBar& bar,
                          std::initializer_list<platform::View*> coverings) {
    const double width = root.bounds().width();
    const double listTop = top + platform::SearchBar::kHeight;
    const auto list =
        platform::Rect::make(0, listTop, width, std::max(0.0, root.bounds().height() - listTop));
    bar.setFrame(platform::Rect::make(0, top, width, platform::SearchBar::kHeight));
    for (auto* covering : coverings)
        if (covering) covering->setFrame(list);
}

}  // namespace lumora
