// What the browser says of a navigation the page starts by itself, in the
// order chromium says it (as its DevTools events came for each kind of
// click and key), makes one coming until its document is asked for, and
// ends it however the navigation ends without one: within the document, an
// address no page may open, one no browser loads, another window. A link
// whose script took the click over is awaited until anything is said.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/UI/Web/WebNavigationHearing.h"

namespace lumora::test {
namespace {

using platform::WebNavigationHearing;
using Json = platform::DevToolsConnection::Json;

constexpr const char* kFrame = "main";

// An event of the page and whether a navigation is coming after it.
struct Word {
    std::string method;
    Json params;
    bool comingAfter;
};
Word of(std::string method, bool comingAfter, Json more = Json::object()) {
    more["frameId"] = kFrame;
    return {std::move(method), std::move(more), comingAfter};
}
Word document(bool comingAfter) {
    return {"Fetch.requestPaused", {{"frameId", kFrame}, {"resourceType", "Document"}}, comingAfter};
}

TEST(WebNavigationHearingTest, ANavigationIsComingFromTheBrowsersWordUntilItsDocumentOrItsEnd) {
    const Json now = {{"delay", 0}};
    const Json inTab = {{"disposition", "currentTab"}};
    const Json otherDocument = {{"navigationType", "differentDocument"}};
    struct Case {
        const char* name;
        std::vector<Word> words;
    };
    const std::vector<Case> cases = {
        {"a link followed",
         {of("Page.frameScheduledNavigation", true, now), of("Page.frameRequestedNavigation", true, inTab),
          of("Page.frameStartedNavigating", true, otherDocument), of("Page.frameStartedLoading", true),
          of("Page.frameClearedScheduledNavigation", true), document(false)}},
        {"a form sent on the return key",
         {of("Page.frameRequestedNavigation", true, inTab), of("Page.frameScheduledNavigation", true, now),
          of("Page.frameStartedNavigating", true, otherDocument),
          of("Page.frameClearedScheduledNavigation", true), document(false)}},
        {"a link within the document",
         {of("Page.frameScheduledNavigation", true, now), of("Page.frameStartedLoading", true),
          of("Page.navigatedWithinDocument", false), of("Page.frameStoppedLoading", false)}},
        {"a link to an address no page may open",
         {of("Page.frameScheduledNavigation", true, now), of("Page.frameClearedScheduledNavigation", false)}},
        {"a link no browser loads (mail)",
         {of("Page.frameScheduledNavigation", true, now), of("Page.frameRequestedNavigation", true, inTab),
          of("Page.frameStartedNavigating", true, otherDocument),
          of("Page.frameClearedScheduledNavigation", true), of("Page.frameStoppedLoading", false)}},
        {"a link to another window", {{"Page.windowOpen", Json::object(), false}}},
        {"a refresh due in a second", {of("Page.frameScheduledNavigation", false, {{"delay", 1}})}},
        {"a frame's navigation",
         {{"Page.frameRequestedNavigation", {{"frameId", "child"}, {"disposition", "currentTab"}}, false},
          {"Fetch.requestPaused", {{"frameId", "child"}, {"resourceType", "Document"}}, false}}},
        {"a navigation the browser said no more of", {of("Page.frameRequestedNavigation", true, inTab)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WebNavigationHearing hearing;
        for (const auto& word : c.words) {
            SCOPED_TRACE(word.method);
            hearing.heard(word.method, word.params, kFrame);
            EXPECT_EQ(hearing.coming(), word.comingAfter);
        }
        // One still coming is given up for the browser's last word of it
        // alone, not for another.
        const auto since = hearing.comingSince();
        EXPECT_FALSE(hearing.giveUp(since + 1));
        EXPECT_EQ(hearing.coming(), c.words.back().comingAfter);
        EXPECT_EQ(hearing.giveUp(since), c.words.back().comingAfter);
        EXPECT_FALSE(hearing.coming());
    }
}

TEST(WebNavigationHearingTest, ALinkTakenOverIsAwaitedUntilTheBrowserSaysAnythingOfANavigation) {
    WebNavigationHearing hearing;
    // A word after the tap: what the click did is known, nothing is guessed.
    const auto atTap = hearing.words();
    hearing.heard("Page.windowOpen", Json::object(), kFrame);
    EXPECT_FALSE(hearing.awaitFollow(atTap));
    EXPECT_FALSE(hearing.coming());

    // None: awaited until the script's navigation is said to come, which
    // then is coming by itself.
    ASSERT_TRUE(hearing.awaitFollow(hearing.words()));
    EXPECT_TRUE(hearing.coming());
    hearing.heard("Page.frameRequestedNavigation", {{"frameId", kFrame}}, kFrame);
    EXPECT_FALSE(hearing.endFollow()) << "the navigation that came is no longer awaited";
    EXPECT_TRUE(hearing.coming());
    hearing.heard("Fetch.requestPaused", {{"frameId", kFrame}, {"resourceType", "Document"}}, kFrame);
    EXPECT_FALSE(hearing.coming());

    // Or until the page gives up waiting, or its browser goes.
    ASSERT_TRUE(hearing.awaitFollow(hearing.words()));
    EXPECT_TRUE(hearing.endFollow());
    EXPECT_FALSE(hearing.coming());
    ASSERT_TRUE(hearing.awaitFollow(hearing.words()));
    hearing.heard(platform::DevToolsConnection::kBrowserEnded, Json::object(), kFrame);
    EXPECT_FALSE(hearing.coming());
}

}  // namespace
}  // namespace lumora::test
