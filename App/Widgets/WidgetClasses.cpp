/*
 * Gathers the interface-class registration of the screen view, the loading view, the underlined
 * button and the table cells into one call.
 */
#include "App/Widgets/WidgetClasses.h"

#include "App/Widgets/ScreenView.h"
#include "App/Widgets/SearchLoadingView.h"
#include "App/Widgets/TableCells.h"
#include "App/Widgets/UnderlineButton.h"

namespace lumora {

void registerWidgetInterfaceClasses() {
    ScreenView::registerInterfaceClass();
    SearchLoadingView::registerInterfaceClass();
    UnderlineButton::registerInterfaceClass();
    registerTableCellClasses();
}

}  // namespace lumora
