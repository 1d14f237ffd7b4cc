/*
 * Ties the Cancel button and the dimming layer to the editing state of a search bar, and passes
 * the bar's text to the screen's search function.
 */
#include "Destinations/Search/DimmingSearchBarDelegate.h"

namespace lumora {

DimmingSearchBarDelegate::DimmingSearchBarDelegate(std::weak_ptr<platform::View> dimmingLayer,
                                                   std::function<void(const std::string&)> search)
    : dimmingLayer_(std::move(dimmingLayer)), search_(std::move(search)) {}

void DimmingSearchBarDelegate::showDimming(platform::SearchBar& bar, bool shown) {
    bar.setShowsCancelButton(shown, true);
    if (auto layer = dimmingLayer_.lock()) layer->setHidden(!shown);
}

void DimmingSearchBarDelegate::searchBarTextDidBeginEditing(platform::SearchBar& bar) {
    showDimming(bar, true);
}

void DimmingSearchBarDelegate::searchBarTextDidEndEditing(platform::SearchBar& bar) {
    showDimming(bar, false);
}

void DimmingSearchBarDelegate::searchBarCancelButtonClicked(platform::SearchBar& bar) {
    // Giving up the keyboard ends editing, and the end-editing callback then hides the button and
    // the layer.
    bar.resignFirstResponder();
}

void DimmingSearchBarDelegate::searchBarSearchButtonClicked(platform::SearchBar& bar) {
    bar.resignFirstResponder();
    // The search may leave the screen, and with it this delegate.
    const auto search = search_;
    // The copy keeps the function alive while it runs, even if this delegate is destroyed
    // meanwhile.
    if (search) search(bar.text());
}

}  // namespace lumora
