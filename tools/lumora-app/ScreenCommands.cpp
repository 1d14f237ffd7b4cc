/*
 * Builds the two command records, push and open, whose handlers bring up a screen by class name or
 * through a link. A handler reads its argument from w[1], which minArguments = 1 calls for, and
 * answers with the reason for a refusal or with nothing when it is done.
 */
#include "tools/lumora-app/ScreenCommands.h"

#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/CommandText.h"
#include "tools/lumora-app/ScreenNamed.h"

namespace lumora::app {

Command pushCommand() {
    // Screens that stand on their own, for looking at one without walking
    // the road that leads to it.
    return {.name = "push",
            .usage = "push SCREEN",
            .description = "push the screen of a class name (AboutViewController)",
            .minArguments = 1,
            .handler = [](AppSession&, const CommandWords& w) -> CommandAnswer {
                auto screen = makeScreenNamed(w[1]);
                if (!screen) return "no screen named " + w[1];
                // Only stacks of the front layer with a visible navigation bar count, and the last
                // of them receives the screen.
                auto bars = barsOnScreen();
                if (bars.empty()) return "no navigation on screen";
                bars.back()->pushViewController(screen, true);
                return std::nullopt;
            }};
}

Command openCommand() {
    return {.name = "open",
            .usage = "open URL|mail",
            .description = "hand a link to the application (mail: the latest mail's)",
            .minArguments = 1,
            .handler = [](AppSession& session, const CommandWords& w) -> CommandAnswer {
                std::string url = unquote(w[1]);
                // Tested after unquoting, so a quoted mail means the latest mail as well.
                if (url == "mail") {
                    // The link of the latest mail the simulator sent.
                    session.checkChanges();
                    const std::string marker = ", link ";
                    const auto& mails = session.mailsSeen();
                    // Only the newest mail is searched, and from its end: in "Welcome, link abc"
                    // the marker is at 7 and is 7 long, so the link starts at 14 and is "abc".
                    const auto latest = mails.empty() ? std::string::npos : mails.back().rfind(marker);
                    if (latest == std::string::npos) return "no mail with a link yet";
                    url = mails.back().substr(latest + marker.size());
                }
                // A link the application does not take is only reported; the command itself still
                // counts as done.
                if (!platform::Application::sharedApplication().handleOpenURL(url))
                    session.say("* link not handled: " + url);
                return std::nullopt;
            }};
}

}  // namespace lumora::app
