// What a benchmark of screens needs before its first screen: this thread as
// the main thread, a phone568 device with the application's pictures and
// texts, and a data folder of its own, removed at exit.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "App/Kit/Widgets/WidgetClasses.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/Application.h"

namespace lumora::bench {

// Once per process; `name` names the data folder.
inline void prepareScreenBench(const std::string& name) {
    static const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("lumora-bench-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    ::setenv("LUMORA_DATA_ROOT", root.c_str(), 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    });
    platform::Runtime::adoptMainThread();
    platform::DeviceState::setProfile(*platform::DeviceState::profileNamed("phone568"));
    platform::Application::sharedApplication().reset();
    platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
    platform::Image::setMainScreenScale(2.0);
    registerWidgetInterfaceClasses();
}

}  // namespace lumora::bench
