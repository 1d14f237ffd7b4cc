#include "App/Kit/Widgets/LMNavigationBar.h"

#include "Platform/UI/NavigationController.h"

namespace lumora {

void LMNavigationBar::adopt(platform::NavigationController& navigation) {
    // The bar's buttons (the back button included, which the stack makes
    // anew for each top screen) are exclusive-touch as a set.
    navigation.setBarButtonsExclusiveTouch(true);
}

}  // namespace lumora
