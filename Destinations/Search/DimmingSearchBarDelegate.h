#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/UI/SearchBar.h"
#include "Platform/UI/View.h"

namespace lumora {

// How both search screens answer their search bar: editing shows the bar's
// Cancel button and the dimming layer over the list, ending hides both,
// Cancel ends editing, and the search key ends editing and searches for the
// bar's text. The screen owns it and makes it its bar's delegate (the bar
// holds it weakly). Main thread only.
class DimmingSearchBarDelegate : public platform::SearchBarDelegate {
public:
    DimmingSearchBarDelegate(std::weak_ptr<platform::View> dimmingLayer,
                             std::function<void(const std::string&)> search);

    void searchBarTextDidBeginEditing(platform::SearchBar& bar) override;
    void searchBarTextDidEndEditing(platform::SearchBar& bar) override;
    void searchBarCancelButtonClicked(platform::SearchBar& bar) override;
    void searchBarSearchButtonClicked(platform::SearchBar& bar) override;

private:
    void showDimming(platform::SearchBar& bar, bool shown);

    std::weak_ptr<platform::View> dimmingLayer_;
    std::function<void(const std::string&)> search_;
};

}  // namespace lumora
