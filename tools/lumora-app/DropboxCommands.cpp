/*
 * Lets a script steer the built-in Dropbox simulator and play the browser on its sign-in page.
 * Both the query for a waiting page and the signin command look for the page among the URLs the
 * application has opened. Once signin has passed a page to the simulator, it records the URL in a
 * list kept for the whole process, and the query checks that list so the page is not offered
 * twice.
 */
#include "tools/lumora-app/DropboxCommands.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/UI/Application.h"
#include "Simulator/DropboxSimulator.h"
#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/BoxCommands.h"
#include "tools/lumora-app/CloudSimCommand.h"

namespace lumora::app {
namespace {

constexpr const char* kDropboxSimUsage =
    "sim dropbox add FILE [FOLDER] | fail list|download|thumbnail|token | slow";
constexpr const char* kSigninUsage = "signin allow|deny";

// The endpoint a `fail` word stands for.
const char* endpointOf(const std::string& word) {
    // These four words are the ones the usage text lists after `fail`, so a new one belongs in
    // both places. Any other word gives null.
    if (word == "list") return "/2/files/list_folder";
    if (word == "download") return "/2/files/download";
    if (word == "thumbnail") return "/2/files/get_thumbnail";
    if (word == "token") return "/oauth2/token";
    return nullptr;
}

// The sign-in pages answered already, so that the browser face offers
// only a page still waiting (main thread only).
std::vector<std::string>& answeredSignInPages() {
    // Built on the first call and kept until the process ends. Callers get a reference, so a page
    // added through it is seen by the next query.
    static std::vector<std::string> pages;
    return pages;
}

// The newest Dropbox sign-in page the application opened.
std::optional<std::string> lastSignInPage(const sim::DropboxSimulator& sim) {
    const auto& opened = platform::Application::sharedApplication().openedUrls();
    const std::string page = sim.baseUrl() + "/oauth2/authorize?";
    // Searching from the back finds the page opened last. rfind with position 0 matches only at
    // the start, so a URL that merely carries this address in its query is passed over.
    auto found = std::find_if(opened.rbegin(), opened.rend(),
                              [&](const std::string& url) { return url.rfind(page, 0) == 0; });
    if (found == opened.rend()) return std::nullopt;
    return *found;
}

}  // namespace

std::optional<std::string> waitingSignInPage(AppSession& session) {
    auto* sim = session.dropboxSimulator();
    if (sim == nullptr) return std::nullopt;
    auto page = lastSignInPage(*sim);
    const auto& answered = answeredSignInPages();
    // The whole URL is compared, query included, so a later sign-in with a different query counts
    // as waiting. Only the newest page is considered: once it is answered, an older one is not
    // offered.
    if (!page || std::find(answered.begin(), answered.end(), *page) != answered.end()) return std::nullopt;
    return page;
}

CommandAnswer dropboxSimCommand(AppSession& session, const CommandWords& w) {
    auto* sim = session.dropboxSimulator();
    if (sim == nullptr) return "sim dropbox needs the built-in Dropbox simulator";
    return cloudSimCommand(session, *sim, w, "dropbox", kDropboxSimUsage, endpointOf);
}

Command signinCommand() {
    return {.name = "signin",
            .usage = kSigninUsage,
            .description =
                "answers the Dropbox sign-in page the application opened in the browser (Allow or "
                "Deny) and comes back to the application, or the Box sign-in page shown in the "
                "application's web view",
            .minArguments = 1,
            .handler = [](AppSession& session, const CommandWords& w) -> CommandAnswer {
                if (w[1] != "allow" && w[1] != "deny") return kSigninUsage;
                // Box goes first and, when it takes the answer, ends the command here. This stands
                // before the simulator check, so a Box sign-in does not need the Dropbox
                // simulator.
                if (CommandAnswer box; answerBoxSignIn(session, w[1] == "allow", box)) return box;
                auto* sim = session.dropboxSimulator();
                if (sim == nullptr) return "signin needs the built-in Dropbox simulator";
                auto& app = platform::Application::sharedApplication();
                const auto page = lastSignInPage(*sim);
                if (!page) return "the application opened no Dropbox sign-in page";
                const auto answer = sim->answerSignIn(*page, w[1] == "allow");
                // Recorded before the answer is checked, so a page that refused the request is not
                // offered again either.
                answeredSignInPages().push_back(*page);
                if (!answer) return "the sign-in page refused the request";
                // The answer holds the code: it goes to the application, never
                // to the output.
                app.handleOpenURL(*answer);
                app.setApplicationState(platform::ApplicationState::Background);
                app.setApplicationState(platform::ApplicationState::Active);
                session.say(w[1] == "allow" ? "browser: Allow, back to the application"
                                            : "browser: Cancel, back to the application");
                return std::nullopt;
            }};
}

}  // namespace lumora::app
