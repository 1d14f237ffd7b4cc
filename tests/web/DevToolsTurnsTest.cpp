// A page's commands reach the browser in turns: a picture is never taken
// while the browser has input or a change of the page's screen in hand, nor
// are they given while it takes one; the page's other commands keep their
// order behind one that waits, and what the browser waits for never waits;
// one held too long while the browser talks goes all the same, though the
// browser says nothing of the picture it has in hand, while a browser that
// says nothing at all is asked for a word and keeps what waits in its turn.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/Web/BrowserProcess.h"
#include "Platform/UI/Web/DevToolsConnection.h"
#include "Platform/UI/Web/DevToolsTurns.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

namespace lumora::test {
namespace {

using platform::DevToolsTurns;

// One step: a command given (its method; the written ones are listed by
// method), the answer to the command of that number, a word of the browser,
// or time passing.
struct Step {
    enum class What { Give, Answer, Hear, Wait } what;
    std::string method;  // given
    std::uint64_t id;    // given as, or answered
    std::vector<std::string> written;
    std::string session = "page";
};
Step give(std::uint64_t id, std::string method, std::vector<std::string> written) {
    return {Step::What::Give, std::move(method), id, std::move(written)};
}
Step answer(std::uint64_t id, std::vector<std::string> written) {
    return {Step::What::Answer, {}, id, std::move(written)};
}
Step waitTooLong(std::vector<std::string> written) {
    return {Step::What::Wait, {}, 0, std::move(written)};
}
Step hear() {
    return {Step::What::Hear, {}, 0, {}};
}

TEST(DevToolsTurnsTest, APictureAndTheScreensInputTakeTurnsAndThePagesOrderHolds) {
    const std::string picture = "Page.captureScreenshot";
    const std::string press = "Input.dispatchMouseEvent";
    const std::string screenSize = "Emulation.setDeviceMetricsOverride";
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"input while a picture is taken waits for it",
         {give(1, picture, {picture}), give(2, press, {}), give(3, press, {}), answer(1, {press, press})}},
        {"a picture waits for the input before it",
         {give(1, press, {press}), give(2, press, {press}), give(3, picture, {}), answer(1, {}),
          answer(2, {picture})}},
        {"a change of the screen waits, and the navigation after it keeps its place",
         {give(1, picture, {picture}), give(2, screenSize, {}), give(3, "Page.navigate", {}),
          give(4, "Page.getLayoutMetrics", {}),
          answer(1, {screenSize, "Page.navigate", "Page.getLayoutMetrics"})}},
        {"the page's commands go while nothing waits",
         {give(1, picture, {picture}), give(2, "Runtime.evaluate", {"Runtime.evaluate"}),
          give(3, "Page.navigate", {"Page.navigate"})}},
        {"what the browser waits for never waits",
         {give(1, picture, {picture}), give(2, press, {}),
          give(3, "Fetch.continueRequest", {"Fetch.continueRequest"}),
          give(4, "Page.handleJavaScriptDialog", {"Page.handleJavaScriptDialog"}), answer(1, {press})}},
        {"a picture and the input behind it, behind input",
         {give(1, press, {press}), give(2, picture, {}), give(3, press, {}), answer(1, {picture}),
          answer(2, {press})}},
        {"another page's commands do not wait",
         {give(1, picture, {picture}), Step{Step::What::Give, press, 2, {press}, "other page"}}},
        {"a command held too long goes all the same, and the late answer changes nothing",
         {give(1, picture, {picture}), give(2, press, {}), hear(), waitTooLong({press}), answer(1, {}),
          give(3, picture, {}), answer(2, {picture})}},
        {"an overdue command's late answer frees no picture of after the page's turns began anew",
         {give(1, picture, {picture}), give(2, press, {}), hear(), waitTooLong({press}), answer(2, {}),
          give(3, picture, {picture}), give(4, press, {}), answer(1, {})}},
        {"a browser that says nothing keeps what waits in its turn, however long",
         {give(1, picture, {picture}), give(2, press, {}), waitTooLong({}), waitTooLong({}), hear(),
          answer(1, {press})}},
        {"a hold counts from the browser's first word after it began",
         {give(1, picture, {picture}), hear(), give(2, press, {}), waitTooLong({}), hear(),
          waitTooLong({press})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DevToolsTurns turns;
        auto now = DevToolsTurns::Clock::now();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            const auto& step = c.steps[i];
            std::vector<std::string> written;
            switch (step.what) {
                case Step::What::Give:
                    if (turns.give(step.session, DevToolsTurns::kindOf(step.method), step.id, step.method,
                                   now))
                        written.push_back(step.method);
                    break;
                case Step::What::Answer:
                    written = turns.answered(step.id);
                    break;
                case Step::What::Hear:
                    turns.heard(now);
                    break;
                case Step::What::Wait:
                    now += DevToolsTurns::kLongestHold;
                    written = turns.overdue(now);
                    break;
            }
            EXPECT_EQ(written, step.written);
        }
    }
}

// A browser that says nothing while a command is held is asked for a word
// once it has waited a while, and once more only after some word came: the
// word asked answers whether it is there at all.
TEST(DevToolsTurnsTest, ABrowserThatSaysNothingIsAskedForAWordOnce) {
    DevToolsTurns turns;
    auto now = DevToolsTurns::Clock::now();
    ASSERT_TRUE(turns.give("page", DevToolsTurns::Kind::Picture, 1, "picture", now));
    ASSERT_FALSE(turns.give("page", DevToolsTurns::Kind::Screen, 2, "press", now));
    EXPECT_FALSE(turns.wantsWord(now));
    EXPECT_EQ(turns.nextOverdue(), now + DevToolsTurns::kAskAfter);
    now += DevToolsTurns::kAskAfter;
    EXPECT_TRUE(turns.wantsWord(now));
    turns.askedForWord();
    EXPECT_FALSE(turns.wantsWord(now + DevToolsTurns::kLongestHold)) << "asked once";
    EXPECT_EQ(turns.nextOverdue(), std::nullopt) << "nothing is due before the word";
    turns.heard(now);
    EXPECT_EQ(turns.nextOverdue(), now + DevToolsTurns::kLongestHold);
    EXPECT_FALSE(turns.wantsWord(now + DevToolsTurns::kLongestHold)) << "heard since";
}

// A browser that answers every command at once but a picture, which it
// never answers, and says nothing unasked: as a browser whose picture was
// lost (asked just as its page went for another) is.
constexpr const char* kPictureLosingBrowser = R"PY(#!/usr/bin/env python3
import json, os
pending = b''
while True:
    data = os.read(3, 65536)
    if not data:
        break
    pending += data
    while b'\0' in pending:
        text, pending = pending.split(b'\0', 1)
        command = json.loads(text)
        if command.get('method') == 'Page.captureScreenshot':
            continue
        reply = {'id': command['id'], 'result': {}}
        if 'sessionId' in command:
            reply['sessionId'] = command['sessionId']
        os.write(4, json.dumps(reply).encode() + b'\0')
)PY";

TEST(DevToolsTurnsTest, ACommandHeldTooLongGoesThoughTheBrowserNeverAnswersThePicture) {
    TempDir folder("lumora-turns");
    const auto program = std::filesystem::path(folder.path()) / "picture-losing-browser";
    std::ofstream(program) << kPictureLosingBrowser;
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    ScopedEnvironment environment;
    environment.set("LUMORA_CHROMIUM", program.string());
    std::optional<platform::Error> error;
    auto process = platform::BrowserProcess::start(error);
    ASSERT_TRUE(process) << (error ? error->description : std::string());
    platform::DevToolsConnection browser(std::move(*process));
    const auto picture = browser.ask("Page.captureScreenshot", {{"format", "png"}}, "page");
    const auto press = browser.ask("Input.dispatchMouseEvent", {{"type", "mousePressed"}}, "page");
    // Held behind the picture in hand, it goes once held too long since the
    // browser answered the word asked of it, and is answered.
    EXPECT_TRUE(press->waitFor(std::chrono::duration_cast<std::chrono::milliseconds>(
        DevToolsTurns::kLongestHold + std::chrono::seconds(10))));
    EXPECT_FALSE(picture->isAnswered());
}

}  // namespace
}  // namespace lumora::test
