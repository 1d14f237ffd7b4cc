/*
 * Keeps a page index inside the page count and turns taps into value changes. A new count or page
 * goes through one clamp, while updateHidden applies the single-page rule and remembers whether
 * the hiding was its own. Setting a page from code sends no event here; a tap does.
 */
#include "Platform/UI/PageControl.h"

#include <algorithm>

#include "Platform/UI/ViewClassBuilder.h"

namespace platform {

void PageControl::setNumberOfPages(int n) {
    pages_ = std::max(0, n);
    // Clamps the old page again: on index 4, going from 5 pages to 2 leaves index 1.
    setCurrentPage(current_);
    updateHidden();
}

void PageControl::setCurrentPage(int page) {
    current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
}

void PageControl::setHidesForSinglePage(bool on) {
    hidesForSingle_ = on;
    updateHidden();
}

void PageControl::updateHidden() {
    // Hide only what this rule hid, so the program's own hiding stays.
    bool hide = isHiddenForSinglePage();
    if (hide && !isHidden()) {
        hiddenBySinglePage_ = true;
        setHidden(true);
    } else if (!hide && hiddenBySinglePage_) {
        hiddenBySinglePage_ = false;
        setHidden(false);
    }
}

bool PageControl::handleTap() {
    // No wrapping: with 3 pages, index 2 refuses the tap.
    if (!isEnabled() || current_ + 1 >= pages_) return false;
    // Keeps the control alive if an action drops its last owner.
    auto self = weak_from_this().lock();
    ++current_;
    sendActionsForControlEvents(ControlEventValueChanged);
    return true;
}

std::string PageControl::describeContent() const {
    return " " + std::to_string(pages_ == 0 ? 0 : current_ + 1) + "/" + std::to_string(pages_) + stateFlags();
}

void PageControl::registerInterfaceClass(ViewClassRegistry& registry) {
    ViewClassBuilder<PageControl>("PageControl", "Control")
        .count("numberOfPages", &PageControl::setNumberOfPages)
        .count("currentPage", &PageControl::setCurrentPage)
        .boolean("hidesForSinglePage", &PageControl::setHidesForSinglePage)
        .registerIn(registry);
}

}  // namespace platform
