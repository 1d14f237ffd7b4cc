#pragma once

#include <memory>
#include <string>

namespace platform {
class ViewController;
}

namespace lumora::app {

// The screen of that class name, made by the application's screen
// catalogue (a name not registered gives the not-built-yet screen of that
// name, as everywhere in the application); nothing for an empty name. The
// one place the runner turns a name into a screen.
std::shared_ptr<platform::ViewController> makeScreenNamed(const std::string& name);

}  // namespace lumora::app
