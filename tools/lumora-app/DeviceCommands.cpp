/*
 * Commands that play the device around the application: passing time, camera pictures, leaving and
 * reopening, rotation, network and location. Each function builds a Command whose handler checks
 * its words and then calls the platform's own entry points. The handlers keep no state of their
 * own; what they set is held by the platform classes. A wrong word is answered with the usage or a
 * reason, and an empty answer means the step was done.
 */
#include "tools/lumora-app/DeviceCommands.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/Graphics/QrCodes.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/Location/LocationServices.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/CaptureSession.h"
#include "Platform/UI/ImagePickerController.h"
#include "Platform/UI/ScreenInput.h"
#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/CommandText.h"

namespace lumora::app {

// The pause runs the main run loop instead of putting the thread to sleep, which is how the
// application goes on meanwhile.
Command waitCommand() {
    return {.name = "wait",
            .usage = "wait S",
            .description = "let S seconds pass, as a person's pause, the application going on meanwhile",
            .minArguments = 1,
            .handler = [](AppSession&, const CommandWords& w) -> CommandAnswer {
                // The count refuses "wait 1 2" as well; 0 and 600 themselves are accepted.
                const auto pause = w.size() == 2 ? boundedNumber(w[1], kLongestWait) : std::nullopt;
                if (!pause) return refusedSeconds("wait", joinUnquoted(w, 1));
                // The whole pause, also once the application is idle: what
                // reads the clock (a grid's guard after a library change)
                // sees the time a person would have let pass.
                platform::RunLoop::main().runFor(platform::seconds(*pause));
                return std::nullopt;
            },
            .startsStep = false};
}

// Acts on the picker in front at the moment the line runs, so the application must have opened its
// camera first. `qr` differs: it sets a picture ahead of the scan.
Command cameraCommand() {
    // There is no camera: the picture is a file of the machine.
    return {.name = "camera",
            .usage = "camera FILE|cancel",
            .description = "the camera on screen takes the picture in FILE, or is cancelled",
            .minArguments = 1,
            .handler = [](AppSession&, const CommandWords& w) -> CommandAnswer {
                using platform::ImagePickerController;
                // Comes before the words are looked at, so `camera cancel` is refused too when
                // there is no picker.
                if (!ImagePickerController::frontPicker()) return "no camera on screen";
                // Compared with its quotes still on: cancel is the order, while "cancel" in quotes
                // goes on to be a file of that name.
                if (w[1] == "cancel") {
                    ImagePickerController::cancelFrontPicker();
                    return std::nullopt;
                }
                // The path is one word, so a path with spaces needs quotes.
                const std::filesystem::path file = unquote(w[1]);
                std::error_code ec;
                // With the error code passed in, a path that cannot be looked up gives false
                // instead of an exception.
                if (!std::filesystem::is_regular_file(file, ec)) return "no such file: " + file.string();
                ImagePickerController::takePictureFromFile(file);
                return std::nullopt;
            }};
}

// Two jobs under one name: setting what the scanner's camera sees, and writing a code to a file.
// Neither asks for a scanner on screen, so a script can prepare the picture before opening one.
Command qrCommand() {
    // The QR scanner's camera is a picture file too; `qr make` writes one.
    return {.name = "qr",
            .usage = "qr FILE|none | make TEXT FILE",
            .description =
                "the QR scanner's camera sees the picture in FILE (PNG or JPEG) from its next scan, or "
                "there is no camera; make writes TEXT as a QR code into the PNG FILE",
            .minArguments = 1,
            .handler = [](AppSession& session, const CommandWords& w) -> CommandAnswer {
                if (w[1] == "make") {
                    // Exactly four words, so a text with spaces must be quoted: qr make "two
                    // words" code.png.
                    if (w.size() != 4) return std::string("qr make TEXT FILE");
                    const auto image = platform::qr::makeCode(unquote(w[2]), 400);
                    // Without an image there is no PNG either, so the one test below covers both a
                    // text that gives no code and a picture that gives no PNG.
                    const auto png = image ? platform::pngRepresentation(*image) : std::nullopt;
                    if (!png) return "no QR code holds: " + unquote(w[2]);
                    const std::filesystem::path file = unquote(w[3]);
                    // An existing file of that name is replaced.
                    std::ofstream out(file, std::ios::binary | std::ios::trunc);
                    out.write(reinterpret_cast<const char*>(png->data()),
                              static_cast<std::streamsize>(png->size()));
                    // Catches a file that did not open as well, because writing to such a stream
                    // leaves it failed.
                    if (!out) return "cannot write " + file.string();
                    session.say("QR code written to " + file.string());
                    return std::nullopt;
                }
                if (w.size() != 2) return std::string("qr FILE|none | make TEXT FILE");
                if (w[1] == "none") {
                    platform::DefaultCamera::setPicture(std::nullopt);
                    return std::nullopt;
                }
                const std::filesystem::path file = unquote(w[1]);
                std::error_code ec;
                // Tested while the line runs, so a mistyped path fails this step and the picture
                // set before stays in place.
                if (!std::filesystem::is_regular_file(file, ec)) return "no such file: " + file.string();
                platform::DefaultCamera::setPicture(file);
                return std::nullopt;
            },
            .describesAfter = false,
            .picturedAfter = false,
            .startsStep = false};
}

// Leaving, reopening and the memory warning go through ScreenInput, and inputAnswer turns the
// result into the command's answer. Terminating has no such result and ends the runner's session
// too.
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
                    // The application is told to terminate before the session is asked to quit.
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
                // Must come before the choice below, which takes any word other than portrait as
                // landscape.
                if (w[1] != "portrait" && w[1] != "landscape") return "rotate portrait|landscape";
                const auto turned = platform::ScreenInput::rotate(
                    w[1] == "portrait" ? platform::DeviceOrientation::Portrait
                                       : platform::DeviceOrientation::LandscapeLeft);
                // A turn without effect is told as a line and not returned, so the step does not
                // count as failed.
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
                // The status is set only for a known word; any other returns the usage and leaves
                // the network as it was.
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

// Authorization and the location services switch are two separate settings: deny changes the
// first, off the second. Giving coordinates sets both again, so "loc 52.5 13.4" after "loc deny"
// lets the application locate once more.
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
                    // The limits themselves are accepted, so "loc -90 180" is a place; "loc 91 0"
                    // is not.
                    const auto latitude = numberWithin(w[1], -90, 90);
                    const auto longitude = numberWithin(w[2], -180, 180);
                    // Nothing has been set yet, so a refused line leaves the old place and
                    // permission. A third number is refused here as well, and the message repeats
                    // all the words given.
                    if (!latitude || !longitude || w.size() > 3)
                        return "loc takes a latitude from -90 to 90 and a longitude from -180 to 180: " +
                               joinUnquoted(w, 1);
                    // A person standing somewhere lets the application use it.
                    platform::LocationManager::setAuthorizationStatus(
                        platform::LocationAuthorizationStatus::AuthorizedWhenInUse);
                    // The place is set last, after permission and services are on.
                    platform::LocationServices::setLocationServicesEnabled(true);
                    platform::LocationServices::setCurrentLocation(
                        platform::Location{*latitude, *longitude, 10.0});
                } else {
                    // A single number, as in "loc 52.5", satisfies minArguments but has no
                    // longitude and ends here.
                    return "loc LAT LON|deny|off";
                }
                return std::nullopt;
            }};
}

}  // namespace lumora::app
