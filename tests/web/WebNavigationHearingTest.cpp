// What the browser says of a navigation the page starts by itself, in the
// order chromium says it (as its DevTools events came for each kind of
// click and key), makes one coming until its document is asked for, and
// ends it however the navigation ends without one: within the document, an
// address no page may open, one no browser loads, another window. After the
// hands one may come until the page answers a question asked after them,
// and a link whose script took the click over is awaited until anything of
// a navigation is said.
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

TEST(WebNavigationHearingTest, AfterTheHandsOneMayComeUntilThePageAnswersAndATakenLinkIsAwaited) {
    WebNavigationHearing hearing;
    // A question asked after the hands: until its answer, one may come.
    hearing.asked();
    EXPECT_TRUE(hearing.coming());
    EXPECT_FALSE(hearing.saidComing());
    EXPECT_TRUE(hearing.answered(hearing.words(), false)) << "not on a link, nothing was said: none comes";
    EXPECT_FALSE(hearing.coming());

    // On a link, with something said of a navigation since the tap: what
    // the click did is known, and nothing more is awaited.
    auto atTap = hearing.words();
    hearing.asked();
    hearing.heard("Page.windowOpen", Json::object(), kFrame);
    hearing.answered(atTap, true);
    EXPECT_FALSE(hearing.coming());
    EXPECT_EQ(hearing.followAwaited(), 0u);

    // On a link with nothing said: the page's script took the click over,
    // and its navigation is awaited until the browser tells of it, which
    // then is coming by itself...
    atTap = hearing.words();
    hearing.asked();
    EXPECT_TRUE(hearing.answered(atTap, true));
    const auto follow = hearing.followAwaited();
    ASSERT_NE(follow, 0u);
    EXPECT_TRUE(hearing.coming());
    hearing.heard("Page.frameRequestedNavigation", {{"frameId", kFrame}}, kFrame);
    EXPECT_FALSE(hearing.endFollow(follow)) << "the navigation that came is no longer awaited";
    EXPECT_TRUE(hearing.coming());
    hearing.heard("Fetch.requestPaused", {{"frameId", kFrame}, {"resourceType", "Document"}}, kFrame);
    EXPECT_FALSE(hearing.coming());

    // ...or until the page gives up waiting for it (a newer follow's end
    // is its own), or its browser goes.
    hearing.asked();
    hearing.answered(hearing.words(), true);
    const auto unfollowed = hearing.followAwaited();
    EXPECT_FALSE(hearing.endFollow(follow));
    EXPECT_TRUE(hearing.endFollow(unfollowed));
    EXPECT_FALSE(hearing.coming());
    hearing.asked();
    hearing.answered(hearing.words(), true);
    hearing.heard(platform::DevToolsConnection::kBrowserEnded, Json::object(), kFrame);
    EXPECT_FALSE(hearing.coming());

    // A question a silent browser never answered is given up, and its late
    // answer changes nothing.
    hearing.asked();
    EXPECT_TRUE(hearing.dropQuestions());
    EXPECT_FALSE(hearing.coming());
    EXPECT_FALSE(hearing.answered(hearing.words(), true));
    EXPECT_FALSE(hearing.coming());
}

// A window the page opens on the person's tap brings its page into the
// view: it is coming until the window asks for its page, whatever else the
// page says meanwhile (a link to "#" that opened it steps within the
// document), or until the page gives up waiting for it. A window the page
// opens by itself is no tap's.
TEST(WebNavigationHearingTest, AWindowATapOpensIsComingUntilItAsksForItsPage) {
    const Json tapped = {{"userGesture", true}};
    WebNavigationHearing hearing;
    hearing.heard("Page.windowOpen", {{"userGesture", false}}, kFrame);
    EXPECT_FALSE(hearing.coming());
    EXPECT_EQ(hearing.windowAwaited(), 0u);
    EXPECT_FALSE(hearing.takeWindow()) << "a window the page opened by itself";

    EXPECT_TRUE(hearing.heard("Page.windowOpen", tapped, kFrame));
    EXPECT_TRUE(hearing.coming());
    for (const char* word : {"Page.navigatedWithinDocument", "Page.frameStoppedLoading"}) {
        hearing.heard(word, {{"frameId", kFrame}}, kFrame);
        EXPECT_TRUE(hearing.coming()) << word;
    }
    EXPECT_TRUE(hearing.takeWindow());
    EXPECT_FALSE(hearing.coming());
    EXPECT_FALSE(hearing.takeWindow()) << "one page a window";

    // Given up: the newest window's limit alone ends the wait; a window a
    // tap opened may still ask for its page, until the page's target goes.
    hearing.heard("Page.windowOpen", tapped, kFrame);
    const auto first = hearing.windowAwaited();
    hearing.heard("Page.windowOpen", tapped, kFrame);
    const auto second = hearing.windowAwaited();
    ASSERT_NE(first, second);
    EXPECT_FALSE(hearing.endWindow(first));
    EXPECT_TRUE(hearing.coming());
    EXPECT_TRUE(hearing.endWindow(second));
    EXPECT_FALSE(hearing.coming());
    EXPECT_TRUE(hearing.takeWindow());
    hearing.forget();
    EXPECT_FALSE(hearing.takeWindow());
}

}  // namespace
}  // namespace lumora::test
