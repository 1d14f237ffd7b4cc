// A screen found by its class where the window shows it: at a screen, or
// anywhere in the navigation stacks and split views inside it.
#pragma once

#include <memory>
#include <vector>

#include "Platform/UI/NavigationController.h"
#include "Platform/UI/SplitViewController.h"

namespace lumora::test {

template <class Screen>
std::shared_ptr<Screen> findScreenIn(const std::shared_ptr<platform::ViewController>& at) {
    if (auto found = std::dynamic_pointer_cast<Screen>(at)) return found;
    std::vector<std::shared_ptr<platform::ViewController>> inside;
    if (auto nav = std::dynamic_pointer_cast<platform::NavigationController>(at))
        inside = nav->viewControllers();
    if (auto split = std::dynamic_pointer_cast<platform::SplitViewController>(at))
        inside = split->viewControllers();
    for (const auto& child : inside)
        if (auto found = findScreenIn<Screen>(child)) return found;
    return nullptr;
}

}  // namespace lumora::test
