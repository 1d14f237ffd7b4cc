#pragma once

#include <memory>
#include <string>

#include "Email/Model/EmailAccount.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

class ScreenCatalogue;

// The mail accounts' screens: the provider chooser, the account form and the
// account list.
void registerEmailAccountScreens(ScreenCatalogue& catalogue);

// The clear 30-point header of the account screens' sections: a bold grey
// 14-point label at (x, 10), `width` wide; `shrink`: a long text shrinks to
// fit the width.
std::shared_ptr<platform::View> accountSectionHeader(const std::string& text, double x, double width,
                                                     bool shrink = false);

// The screen layer lays a screen's view under the bars: the account screens'
// tables start below them, or `raise` points higher (the rows moved up for
// the keyboard), and reach down to the view's foot.
void placeTableBelowBars(platform::ViewController& screen, platform::TableView& table, double raise = 0);

// The screen an account row of the list opens: the account's inbox, given
// the list's delegate by the caller.
std::shared_ptr<platform::ViewController> openInboxForAccount(const std::shared_ptr<EmailAccount>& account);

}  // namespace lumora
