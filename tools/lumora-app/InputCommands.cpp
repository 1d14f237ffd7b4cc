#include "tools/lumora-app/InputCommands.h"

#include <algorithm>
#include <cstdlib>

#include "Platform/UI/Application.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/TextField.h"
#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/CommandText.h"

namespace lumora::app {

namespace {

using platform::InputResult;
using platform::ScreenInput;

// Taps the target a command names first; nothing when the tap was taken.
CommandAnswer tapNamedTarget(AppSession& session, const std::string& word) {
    const auto target = session.resolve(word);
    if (!target) return "no target " + word;
    return inputAnswer(tapTarget(*target, word));
}

std::size_t rowPart(const std::string& text) {
    return static_cast<std::size_t>(std::atoi(text.c_str()));
}

}  // namespace

Command tapCommand() {
    return {
        .name = "tap",
        .usage = "tap T",
        .description = "tap a target",
        .minArguments = 1,
        .handler = [](AppSession& session, const CommandWords& w) { return tapNamedTarget(session, w[1]); }};
}

Command typeCommand() {
    return {.name = "type",
            .usage = "type T TEXT",
            .description = "tap a field and append TEXT to its text",
            .minArguments = 2,
            .handler = [](AppSession& session, const CommandWords& w) -> CommandAnswer {
                if (auto refused = tapNamedTarget(session, w[1])) return refused;
                return inputAnswer(ScreenInput::typeText(joinUnquoted(w, 2)));
            }};
}

Command clearCommand() {
    return {.name = "clear",
            .usage = "clear T",
            .description = "tap a field and empty it",
            .minArguments = 1,
            .handler = [](AppSession& session, const CommandWords& w) -> CommandAnswer {
                if (auto refused = tapNamedTarget(session, w[1])) return refused;
                // Back over every character of the field being edited.
                auto& app = platform::Application::sharedApplication();
                for (auto field = app.firstResponder(); field && !field->text().empty();) {
                    const auto before = field->text().size();
                    if (auto refusedKey = inputAnswer(ScreenInput::deleteBackward())) return refusedKey;
                    if (field->text().size() >= before) return "the field keeps its text";
                }
                return std::nullopt;
            }};
}

Command returnCommand() {
    return {
        .name = "return",
        .usage = "return",
        .description = "the return key",
        .minArguments = 0,
        .handler = [](AppSession&, const CommandWords&) { return inputAnswer(ScreenInput::pressReturn()); }};
}

Command alertCommand() {
    // The buttons count from 1 in the order they are drawn, as the
    // description lists them ([1], [2], ...) and the page shows them.
    return {.name = "alert",
            .usage = "alert N|\"title\"",
            .description = "a button of the alert or popup, N from 1 as listed",
            .minArguments = 1,
            .handler = [](AppSession&, const CommandWords& w) -> CommandAnswer {
                if (inputLayer() == InputLayer::Screen) return "no alert or popup on screen";
                if (!isNumber(w[1])) return inputAnswer(ScreenInput::chooseAlertButton(unquote(w[1])));
                const long n = std::strtol(w[1].c_str(), nullptr, 10);
                if (n < 1) return "alert buttons count from 1, as the description lists them";
                const auto answer = ScreenInput::chooseAlertButton(static_cast<int>(std::min(n, 1000L) - 1));
                if (answer == InputResult::NotFound) return "no button " + w[1] + " on the alert or popup";
                return inputAnswer(answer);
            }};
}

Command backCommand() {
    return {.name = "back",
            .usage = "back",
            .description = "the back button (or close the sheet on top)",
            .minArguments = 0,
            .handler = [](AppSession&, const CommandWords&) -> CommandAnswer {
                auto bars = barsOnScreen();
                for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
                    auto left = (*it)->leftBarItem();
                    if (left && ((*it)->viewControllers().size() > 1 || left->title() == "Back")) {
                        // By its label: an image button has no title.
                        return inputAnswer(ScreenInput::tap(left->accessibilityLabel()));
                    }
                }
                auto top = platform::Application::sharedApplication().topViewController();
                if (top && top->presentingViewController()) {
                    top->dismissViewController(true);
                    return std::nullopt;
                }
                return "nothing to go back from";
            }};
}

Command rowCommand() {
    return {.name = "row",
            .usage = "row [T] S.R",
            .description = "a row of the table on screen",
            .minArguments = 1,
            .handler = [](AppSession& session, const CommandWords& w) -> CommandAnswer {
                const std::string& path = w.back();
                const auto dot = path.find('.');
                if (dot == std::string::npos) return "a row is SECTION.ROW";
                const int tag = w.size() >= 3 ? targetTag(session.resolve(w[1]), w[1]) : 0;
                return inputAnswer(ScreenInput::selectRow(
                    platform::IndexPath{rowPart(path.substr(0, dot)), rowPart(path.substr(dot + 1))}, tag));
            }};
}

Command scrollCommand() {
    return {.name = "scroll",
            .usage = "scroll T X Y",
            .description = "drag a scroll view by X,Y points",
            .minArguments = 3,
            .handler = [](AppSession& session, const CommandWords& w) {
                return inputAnswer(ScreenInput::scroll(targetTag(session.resolve(w[1]), w[1]),
                                                       std::atof(w[2].c_str()), std::atof(w[3].c_str())));
            }};
}

}  // namespace lumora::app
