#include "tools/lumora-app/ScreenNamed.h"

#include "App/About/AboutViewController.h"

namespace lumora::app {

std::shared_ptr<platform::ViewController> makeScreenNamed(const std::string& name) {
    if (name == "AboutViewController") return AboutViewController::make();
    return nullptr;
}

}  // namespace lumora::app
