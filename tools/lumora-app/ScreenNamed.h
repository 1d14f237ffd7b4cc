#pragma once

#include <memory>
#include <string>

namespace platform {
class ViewController;
}

namespace lumora::app {

// The screen a name stands for, made on its own; nothing for a name no
// screen answers to. The one place the runner turns a name into a screen.
std::shared_ptr<platform::ViewController> makeScreenNamed(const std::string& name);

}  // namespace lumora::app
