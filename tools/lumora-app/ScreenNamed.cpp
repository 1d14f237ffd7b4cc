#include "tools/lumora-app/ScreenNamed.h"

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Shell/ScreenRegistration.h"

namespace lumora::app {

std::shared_ptr<platform::ViewController> makeScreenNamed(const std::string& name) {
    if (name.empty()) return nullptr;
    // The shell registers the screens at launch; a session without one (a
    // test) still finds them.
    registerApplicationScreens();
    return ScreenCatalogue::shared().make(name);
}

}  // namespace lumora::app
