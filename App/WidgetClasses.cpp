/*
 * Gathers the interface-class registration of two views and the table cells into one call.
 */
#include "App/WidgetClasses.h"

#include "App/SearchLoadingView.h"
#include "App/TableCells.h"
#include "App/UnderlineButton.h"

namespace lumora {

void registerWidgetInterfaceClasses() {
    SearchLoadingView::registerInterfaceClass();
    UnderlineButton::registerInterfaceClass();
    registerTableCellClasses();
}

}  // namespace lumora
