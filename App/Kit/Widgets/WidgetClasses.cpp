/*
 * Gathers the widgets' separate registrations behind one call, so that a new widget class used in
 * interface files needs its own line here.
 */
#include "App/Kit/Widgets/WidgetClasses.h"

#include "App/Kit/Widgets/FileCell.h"
#include "App/Kit/Widgets/LumoraWebView.h"
#include "App/Kit/Widgets/SearchLoadingView.h"
#include "App/Kit/Widgets/TableCells.h"
#include "App/Kit/Widgets/UnderlineButton.h"

namespace lumora {

void registerWidgetInterfaceClasses() {
    LumoraWebView::registerInterfaceClass();
    SearchLoadingView::registerInterfaceClass();
    UnderlineButton::registerInterfaceClass();
    registerTableCellClasses();
    FileCell::registerInterfaceClasses();
}

}  // namespace lumora
