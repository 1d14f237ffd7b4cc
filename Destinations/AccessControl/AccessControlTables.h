// What the access-control tables share: they fill the screen under the
// navigation bar, as every screen of the stack does.
#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/UI/TableView.h"

namespace lumora::accesscontrol {

// A white table whose rows start below the bars (`barsHeight`, the
// screen's top layout guide): the strip under the bars is an inset, and a
// table still at its top shows its first row there. Below the last row the
// table shows its own white, never the window behind it.
inline void keepTableBelowBars(platform::TableView& table, double barsHeight) {
    table.setBackgroundColor(platform::Color::fromRgb(255, 255, 255));
    auto inset = table.contentInset();
    if (inset.top == barsHeight) return;
    const bool atTop = table.contentOffset().y <= -inset.top;
    inset.top = barsHeight;
    table.setContentInset(inset);
    if (atTop) table.setContentOffset({table.contentOffset().x, -barsHeight});
}

}  // namespace lumora::accesscontrol
