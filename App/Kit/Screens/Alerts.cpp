/*
 * Builds, shows and returns an alert whose single button is the localized "Dismiss".
 */
#include "App/Kit/Screens/Alerts.h"

#include <vector>

#include "Platform/Foundation/LocalizationTable.h"

namespace lumora {

std::shared_ptr<platform::AlertView> showInformationAlert(
    const std::string& title, const std::string& message, std::weak_ptr<platform::AlertViewDelegate> delegate,
    const std::shared_ptr<platform::ViewController>& screen) {
    auto alert = std::make_shared<platform::AlertView>(title, message, std::move(delegate),
                                                       platform::localizedString("Dismiss"),
                                                       std::vector<std::string>{});
    // Tied to the screen before show, so the alert already belongs to it when it comes up; without
    // one it stays unbound.
    if (screen) alert->setScreen(screen);
    alert->show();
    return alert;
}

}  // namespace lumora
