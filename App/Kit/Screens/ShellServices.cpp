/*
 * Finds the shell by casting the application's delegate; a failed cast gives null.
 */
#include "App/Kit/Screens/ShellServices.h"

#include "Platform/UI/Application.h"

namespace lumora {

std::shared_ptr<ShellServices> shellServices() {
    return std::dynamic_pointer_cast<ShellServices>(platform::Application::sharedApplication().delegate());
}

}  // namespace lumora
