#pragma once

#include <memory>
#include <string>

#include "Platform/UI/AlertView.h"

namespace lumora {

// The alert every screen shows to tell a person something: a title, a
// message and one "Dismiss" button. The delegate (optional, held weakly)
// hears the dismissal. Given a screen, the alert is that screen's
// (AlertView::setScreen): it stands only while the screen is shown, so
// what a covered screen tells waits for the person's return. Answers the
// alert shown. Main thread only.
std::shared_ptr<platform::AlertView> showInformationAlert(
    const std::string& title, const std::string& message,
    std::weak_ptr<platform::AlertViewDelegate> delegate = {},
    const std::shared_ptr<platform::ViewController>& screen = nullptr);

}  // namespace lumora
