#include "tools/lumora-app/BoxCommands.h"

#include <string>

#include "App/Kit/Cloud/BoxAuthorization.h"
#include "Platform/UI/Application.h"
#include "Simulator/BoxSimulator.h"
#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/CloudSimCommand.h"

namespace lumora::app {
namespace {

constexpr const char* kBoxSimUsage = "sim box add FILE [FOLDER] | fail list|download|thumbnail|token | slow";

// The requests a `fail` word stands for.
const char* boxEndpointOf(const std::string& word) {
    if (word == "list") return "/2.0/folders/";
    if (word == "download") return "/dl/";
    if (word == "thumbnail") return "*/thumbnail.png";
    if (word == "token") return "/oauth2/token";
    return nullptr;
}

// The Box sign-in sheet on screen, if any.
std::shared_ptr<BoxAuthorizationNavigationController> shownSignInSheet() {
    auto& app = platform::Application::sharedApplication();
    for (auto top = app.topViewController(); top; top = top->parentViewController()) {
        if (auto sheet = std::dynamic_pointer_cast<BoxAuthorizationNavigationController>(top)) return sheet;
    }
    return nullptr;
}

}  // namespace

CommandAnswer boxSimCommand(AppSession& session, const CommandWords& w) {
    auto* sim = session.boxSimulator();
    if (sim == nullptr) return "sim box needs the built-in Box simulator";
    return cloudSimCommand(session, *sim, w, "box", kBoxSimUsage, boxEndpointOf);
}

bool answerBoxSignIn(AppSession& session, bool allow, CommandAnswer& answer) {
    auto sheet = shownSignInSheet();
    if (!sheet || !sheet->page()) return false;
    auto* sim = session.boxSimulator();
    if (sim == nullptr) {
        answer = "signin needs the built-in Box simulator";
        return true;
    }
    const auto redirect = sim->answerSignIn(sheet->page()->authorizeUrl(), allow);
    if (!redirect) {
        answer = "the Box sign-in page refused the request";
        return true;
    }
    // The redirect holds the code: it goes to the sheet, never to the
    // output. The sheet answers that the page must not load it.
    sheet->signInPageShouldLoadRedirect(*redirect);
    session.say(allow ? "box sign-in: Allow" : "box sign-in: Deny");
    answer = std::nullopt;
    return true;
}

}  // namespace lumora::app
