#pragma once

#include <memory>
#include <string>

namespace platform {
class ViewController;
}

namespace lumora::app {

// The screen of that class name, made by the application's screen
// catalogue; nothing for an empty name or one nobody registered. The one
// place the runner turns a name into a screen.
std::shared_ptr<platform::ViewController> makeScreenNamed(const std::string& name);

}  // namespace lumora::app
