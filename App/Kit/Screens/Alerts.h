#pragma once

#include <memory>
#include <string>

#include "Platform/UI/AlertView.h"

namespace lumora {

// The alert every screen shows to tell a person something: a title, a
// message and one "Dismiss" button. The delegate (optional, held weakly)
// hears the dismissal. Answers the alert on screen. Main thread only.
std::shared_ptr<platform::AlertView> showInformationAlert(
    const std::string& title, const std::string& message,
    std::weak_ptr<platform::AlertViewDelegate> delegate = {});

}  // namespace lumora
