/*
 * Checks how a notification center calls its observers and how a token's life decides when the
 * calls stop. addObserver stores a callback under a name and returns a NotificationObserver token;
 * postNotificationName runs the matching callbacks before it returns, so the tests can check
 * counters and logs right after a post. A registration ends when its token is destroyed, reset,
 * overwritten or passed to removeObserver, which is why the tests hold tokens in locals and move
 * them between scopes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"

namespace platform {
namespace {

TEST(NotificationCenterTest, DeliversByNameWithThePayloadInRegistrationOrder) {
    NotificationCenter center;
    std::vector<std::string> log;
    auto a = center.addObserver("NetworkReachabilityChangedNotification", [&](const Notification& n) {
        // payload gives a pointer, null when the notification carries nothing or another type, so
        // it is tested before use.
        const int* status = n.payload<int>();
        log.push_back("a:" + (status ? std::to_string(*status) : std::string("none")));
    });
    auto b = center.addObserver("NetworkReachabilityChangedNotification",
                                [&](const Notification&) { log.push_back("b"); });
    auto other = center.addObserver("Other", [&](const Notification&) { log.push_back("other"); });
    auto all = center.addObserver("", [&](const Notification& n) { log.push_back("all:" + n.name); });

    center.postNotificationName("NetworkReachabilityChangedNotification", 2);
    center.postNotificationName("Unobserved");
    EXPECT_EQ(log, (std::vector<std::string>{"a:2", "b", "all:NetworkReachabilityChangedNotification",
                                             "all:Unobserved"}));
}

TEST(NotificationCenterTest, APayloadOfAnotherTypeReadsAsNull) {
    Notification n{"x", std::string("text")};
    EXPECT_EQ(n.payload<int>(), nullptr);
    ASSERT_NE(n.payload<std::string>(), nullptr);
    EXPECT_EQ(*n.payload<std::string>(), "text");
    EXPECT_EQ((Notification{"empty", {}}.payload<int>()), nullptr);
}

TEST(NotificationCenterTest, DestroyingOrResettingTheTokenStopsDelivery) {
    NotificationCenter center;
    int calls = 0;
    {
        auto token = center.addObserver("n", [&](const Notification&) { ++calls; });
        center.postNotificationName("n");
    }
    center.postNotificationName("n");
    auto token = center.addObserver("n", [&](const Notification&) { ++calls; });
    center.removeObserver(token);
    EXPECT_FALSE(token.isRegistered());
    center.postNotificationName("n");
    // Of three posts only the first finds a live token: the second follows the end of the block,
    // the third the removal.
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenterTest, MovingATokenKeepsOneRegistration) {
    NotificationCenter center;
    int calls = 0;
    NotificationObserver kept;
    {
        auto token = center.addObserver("n", [&](const Notification&) { ++calls; });
        // The emptied token is destroyed at the end of the block and must not take the
        // registration with it.
        kept = std::move(token);
    }
    center.postNotificationName("n");
    EXPECT_EQ(calls, 1);
    // Adding 100 makes a stray call plain: were this observer still registered, the final count
    // would be 102, not 2.
    NotificationObserver replaced = center.addObserver("n", [&](const Notification&) { calls += 100; });
    replaced = std::move(kept);  // the second observer goes
    center.postNotificationName("n");
    EXPECT_EQ(calls, 2);
}

TEST(NotificationCenterTest, ObserversChangedDuringAPostFollowTheRules) {
    NotificationCenter center;
    std::vector<std::string> log;
    NotificationObserver second;
    NotificationObserver added;
    NotificationObserver self;
    // The callback reaches the tokens by reference, so they are declared before it and filled in
    // as the test goes on.
    self = center.addObserver("n", [&](const Notification&) {
        log.push_back("self");
        self.reset();    // removing oneself inside the callback does not deadlock
        second.reset();  // an observer removed before its turn is not called
        added = center.addObserver("n", [&](const Notification&) { log.push_back("added"); });
    });
    second = center.addObserver("n", [&](const Notification&) { log.push_back("second"); });
    center.postNotificationName("n");
    EXPECT_EQ(log, std::vector<std::string>{"self"}) << "an observer added during a post misses it";
    center.postNotificationName("n");
    // The second post finds only the observer added during the first; "self" and "second" are
    // gone, so nothing registers again.
    EXPECT_EQ(log, (std::vector<std::string>{"self", "added"}));
}

TEST(NotificationCenterTest, NestedPostsAndThrowingObservers) {
    NotificationCenter center;
    int inner = 0;
    // This post runs inside another post's callback, so the center must not hold a lock there that
    // a second post would wait for.
    auto outer =
        center.addObserver("outer", [&](const Notification&) { center.postNotificationName("inner"); });
    auto in = center.addObserver("inner", [&](const Notification&) { ++inner; });
    auto thrower = center.addObserver("boom", [](const Notification&) { throw std::runtime_error("x"); });
    center.postNotificationName("outer");
    EXPECT_EQ(inner, 1);
    EXPECT_THROW(center.postNotificationName("boom"), std::runtime_error);
    thrower.reset();  // would wait forever if the throw had left the call marked
    center.postNotificationName("boom");
}

TEST(NotificationCenterTest, ATokenMayOutliveItsCenter) {
    NotificationObserver token;
    {
        NotificationCenter center;
        token = center.addObserver("n", [](const Notification&) {});
    }
    // By now the center is destroyed, so reset must end without reaching into it.
    token.reset();
    EXPECT_FALSE(token.isRegistered());
}

TEST(NotificationCenterTest, TheDefaultCenterIsOne) {
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

}  // namespace
}  // namespace platform
