#include "tools/lumora-app/DeviceCommands.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "Platform/Location/LocationManager.h"
#include "Platform/Location/LocationServices.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ImagePickerController.h"
#include "Platform/UI/ScreenInput.h"
#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/CommandText.h"

namespace lumora::app {

Command waitCommand() {
    return {.name = "wait",
            .usage = "wait S",
            .description =
                "let up to S seconds pass, ending early once the application is idle (no request in "
                "flight, nothing due within S)",
            .minArguments = 1,
            .handler = [](AppSession&, const CommandWords& w) -> CommandAnswer {
                AppSession::runUntilIdle(platform::seconds(std::atof(w[1].c_str())));
                return std::nullopt;
            },
            .startsStep = false};
}

Command cameraCommand() {
    // There is no camera: the picture is a file of the machine.
    return {.name = "camera",
            .usage = "camera FILE|cancel",
            .description = "the camera on screen takes the picture in FILE, or is cancelled",
            .minArguments = 1,
            .handler = [](AppSession&, const CommandWords& w) -> CommandAnswer {
                using platform::ImagePickerController;
                if (!ImagePickerController::frontPicker()) return "no camera on screen";
                if (w[1] == "cancel") {
                    ImagePickerController::cancelFrontPicker();
                    return std::nullopt;
                }
                const std::filesystem::path file = unquote(w[1]);
                std::error_code ec;
                if (!std::filesystem::is_regular_file(file, ec)) return "no such file: " + file.string();
                ImagePickerController::takePictureFromFile(file);
                return std::nullopt;
            }};
}

Command appCommand() {
    return {.name = "app",
            .usage = "app bg|fg|terminate|memory",
            .minArguments = 1,
            .handler = [](AppSession& session, const CommandWords& w) -> CommandAnswer {
                using platform::ScreenInput;
                if (w[1] == "bg") return inputAnswer(ScreenInput::pressHomeButton());
                if (w[1] == "fg") return inputAnswer(ScreenInput::reopenApplication());
                if (w[1] == "memory") return inputAnswer(ScreenInput::memoryWarning());
                if (w[1] == "terminate") {
                    platform::Application::sharedApplication().terminate();
                    session.requestQuit();
                    return std::nullopt;
                }
                return "app bg|fg|terminate|memory";
            }};
}

Command rotateCommand() {
    return {.name = "rotate",
            .usage = "rotate portrait|landscape",
            .minArguments = 1,
            .handler = [](AppSession& session, const CommandWords& w) -> CommandAnswer {
                if (w[1] != "portrait" && w[1] != "landscape") return "rotate portrait|landscape";
                const auto turned = platform::ScreenInput::rotate(
                    w[1] == "portrait" ? platform::DeviceOrientation::Portrait
                                       : platform::DeviceOrientation::LandscapeLeft);
                if (turned == platform::InputResult::NoEffect) session.say("* the screen stays as it is");
                return std::nullopt;
            }};
}

Command netCommand() {
    return {.name = "net",
            .usage = "net none|wifi|cell",
            .minArguments = 1,
            .handler = [](AppSession&, const CommandWords& w) -> CommandAnswer {
                using Status = platform::Reachability::NetworkStatus;
                if (w[1] == "none")
                    platform::Reachability::setSimulatedStatus(Status::NotReachable);
                else if (w[1] == "wifi")
                    platform::Reachability::setSimulatedStatus(Status::ReachableViaWiFi);
                else if (w[1] == "cell")
                    platform::Reachability::setSimulatedStatus(Status::ReachableViaWWAN);
                else
                    return "net none|wifi|cell";
                return std::nullopt;
            }};
}

Command locCommand() {
    return {.name = "loc",
            .usage = "loc LAT LON|deny|off",
            .minArguments = 1,
            .handler = [](AppSession&, const CommandWords& w) -> CommandAnswer {
                if (w[1] == "deny") {
                    platform::LocationManager::setAuthorizationStatus(
                        platform::LocationAuthorizationStatus::Denied);
                } else if (w[1] == "off") {
                    platform::LocationServices::setLocationServicesEnabled(false);
                } else if (w.size() >= 3) {
                    // A person standing somewhere lets the application use it.
                    platform::LocationManager::setAuthorizationStatus(
                        platform::LocationAuthorizationStatus::AuthorizedWhenInUse);
                    platform::LocationServices::setLocationServicesEnabled(true);
                    platform::LocationServices::setCurrentLocation(
                        platform::Location{std::atof(w[1].c_str()), std::atof(w[2].c_str()), 10.0});
                } else {
                    return "loc LAT LON|deny|off";
                }
                return std::nullopt;
            }};
}

}  // namespace lumora::app
