// FindServices over a scripted browser: which resolutions run, what reaches
// the delegate and when, and how the browse ends.
#include <gtest/gtest.h>

#include "Platform/Runtime/RunLoop.h"
#include "tests/discovery/DiscoveryTestDoubles.h"
#include "tests/support/ManualClockFixture.h"

namespace lumora::test {
namespace {

using platform::seconds;

// A test announces services through the fake browser, ends their resolutions by hand and reads the
// recorder. Time moves only through pass(), so nothing times out unless a test wants it to.
class FindServicesTest : public ::testing::Test {
protected:
    FindServicesTest() : scoped_(false) {
        auto browser = std::make_unique<FakeNetServiceBrowser>();
        // The pointer is taken before the browser moves into FindServices, which owns it from then
        // on. It is valid only while find_ lives.
        browser_ = browser.get();
        find_ = std::make_unique<FindServices>("_ipp._tcp.", "", std::move(browser));
        // The delegate is in place before start(), so nothing reported from the first moment on
        // can be missed.
        find_->setDelegate(&delegate_);
        find_->start();
    }

    std::shared_ptr<FakeNetService> announce(const std::string& name) {
        auto service = std::make_shared<FakeNetService>(name, "_ipp._tcp.", "local.");
        browser_->find(service);
        return service;
    }
    void pass(platform::Duration d) {
        // Moving the clock alone runs no callback. The turn of the loop with zero duration lets
        // the timers fire that have become due.
        scoped_.clock().advance(d);
        platform::RunLoop::current().runFor(platform::Duration::zero());
    }

    // Members are destroyed in reverse order, so find_ goes first, while the delegate and the
    // clock it uses still exist.
    ScopedManualClock scoped_;
    RecordingFindServicesDelegate delegate_;
    FakeNetServiceBrowser* browser_ = nullptr;
    std::unique_ptr<FindServices> find_;
};

TEST_F(FindServicesTest, BrowsesTheGivenTypeInTheDefaultDomainAndResolvesWhatItFinds) {
    EXPECT_TRUE(browser_->searching);
    EXPECT_EQ(browser_->searchedType, "_ipp._tcp.");
    EXPECT_EQ(browser_->searchedDomain, "");
    auto lab = announce("Lab");
    EXPECT_EQ(lab->starts, 1);
    ASSERT_EQ(find_->resolving().size(), 1u);
    EXPECT_TRUE(delegate_.found.empty()) << "a found service is reported only once resolved";
}

TEST_F(FindServicesTest, TwoPrintersResolvedInTurnReportTheFirstAsNotLast) {
    auto lab = announce("Lab");
    auto office = announce("Office");
    lab->answer("lab.local.", {"10.0.0.5"}, 631);
    office->answer("office.local.", {"10.0.0.6"}, 631);
    ASSERT_EQ(delegate_.found.size(), 2u);
    EXPECT_EQ(delegate_.found[0].name, "Lab");
    // Office is still being resolved when Lab answers, so more is to come. After Office has
    // answered nothing is pending, and its report says so.
    EXPECT_TRUE(delegate_.found[0].moreComing);
    EXPECT_EQ(delegate_.found[1].name, "Office");
    EXPECT_FALSE(delegate_.found[1].moreComing);
    EXPECT_EQ(find_->services().size(), 2u);
    EXPECT_TRUE(find_->resolving().empty());
}

TEST_F(FindServicesTest, SameNameFoundAgainIsNeitherResolvedNorReportedAgain) {
    auto lab = announce("Lab");
    // Found again while resolving (another interface, another protocol).
    auto again = announce("Lab");
    lab->answer("lab.local.", {"10.0.0.5"}, 631);
    // And once more after it was resolved.
    auto third = announce("Lab");
    // Both later objects carry a name that is already known, once as pending and once as resolved,
    // so neither is ever started.
    EXPECT_EQ(again->starts + third->starts, 0);
    EXPECT_EQ(delegate_.timesFound("Lab"), 1);
}

TEST_F(FindServicesTest, FailedOrAddresslessResolutionIsReportedAsNoServiceAndEndsTheWait) {
    struct Case {
        const char* what;
        void (*end)(FakeNetService&);
    };
    const Case cases[] = {
        {"failure", [](FakeNetService& s) { s.fail(3); }},
        {"answer without an address", [](FakeNetService& s) { s.answer("ghost.local.", {}, 631); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // FindServices lives on through both cases. The record is emptied so that the counts start
        // at 0, and the names carry the case's text because a "Lab" resolved in the first case
        // would be ignored in the second.
        delegate_.found.clear();
        auto ghost = announce(std::string("Ghost ") + c.what);
        auto lab = announce(std::string("Lab ") + c.what);
        c.end(*ghost);
        ASSERT_EQ(delegate_.found.size(), 1u);
        EXPECT_EQ(delegate_.found[0].service, nullptr);
        EXPECT_TRUE(delegate_.found[0].moreComing) << "the other one is still pending";
        lab->answer("lab.local.", {"10.0.0.5"}, 631);
        ASSERT_EQ(delegate_.found.size(), 2u);
        EXPECT_FALSE(delegate_.found[1].moreComing);
        EXPECT_TRUE(find_->resolving().empty());
    }
}

TEST_F(FindServicesTest, SilentPrinterHoldsBackTheOthersOnlyUntilTheResolveTimeOut) {
    auto silent = announce("Silent");
    auto lab = announce("Lab");
    pass(seconds(1));
    lab->answer("lab.local.", {"10.0.0.5"}, 631);
    ASSERT_EQ(delegate_.found.size(), 1u);
    EXPECT_TRUE(delegate_.found[0].moreComing);
    // Lab answered after 1 s, so 13.9 s more make 14.9 s, just short of the 15 s limit for the
    // silent printer. The last 0.1 s reaches it.
    pass(seconds(13.9));
    EXPECT_FALSE(delegate_.sawFinalReport());
    pass(seconds(0.1));  // 15 s after the silent printer's resolution began
    ASSERT_EQ(delegate_.found.size(), 2u);
    EXPECT_EQ(delegate_.found[1].service, nullptr);
    EXPECT_FALSE(delegate_.found[1].moreComing);
    // The time-out also cancels the resolution instead of leaving it running.
    EXPECT_EQ(silent->cancels, 1);
    EXPECT_EQ(find_->services().count("Silent"), 0u);
}

TEST_F(FindServicesTest, RemovalReachesTheDelegateOnlyForResolvedServices) {
    auto lab = announce("Lab");
    auto pending = announce("Pending");
    lab->answer("lab.local.", {"10.0.0.5"}, 631);
    // Pending was never reported as found, so its loss is not reported either, and its resolution
    // goes on.
    browser_->remove(pending);
    browser_->remove(lab);
    EXPECT_EQ(delegate_.lost, std::vector<std::string>{"Lab"});
    EXPECT_TRUE(find_->services().empty());
    EXPECT_EQ(find_->resolving().size(), 1u) << "an unresolved removal is ignored";
    // Back again later: a new appearance, resolved and reported anew.
    auto back = announce("Lab");
    // The removal made the name unknown again, so this new object is resolved and the count of
    // reports for "Lab" rises to 2.
    back->answer("lab.local.", {"10.0.0.5"}, 631);
    EXPECT_EQ(delegate_.timesFound("Lab"), 2);
}

TEST_F(FindServicesTest, StopEndsBrowseAndPendingResolutionsSilently) {
    auto lab = announce("Lab");
    find_->stop();
    EXPECT_FALSE(browser_->searching);
    EXPECT_EQ(lab->cancels, 1);
    // 30 s is well past the 15 s limit, so a time-out left behind would show up here. The answer
    // after it comes too late and must not reach the delegate either.
    pass(seconds(30));
    lab->answer("lab.local.", {"10.0.0.5"}, 631);
    EXPECT_TRUE(delegate_.found.empty());
}

TEST_F(FindServicesTest, ResolutionsEndWithTheBrowser) {
    auto lab = announce("Lab");
    find_.reset();
    EXPECT_EQ(lab->cancels, 1);
    // The test still holds the service, which therefore outlives FindServices. Its delegate has to
    // be cleared, or a later event would reach a destroyed object.
    EXPECT_EQ(lab->delegate(), nullptr);
    pass(seconds(30));
    EXPECT_TRUE(delegate_.found.empty());
}

// The slices of a browse run on the clock alone here: nothing watches a
// socket, so the manual clock jumps from slice to slice by itself.
class FindServicesSlicesTest : public ::testing::Test {
protected:
    FindServicesSlicesTest() : scoped_(true) {
        auto browser = std::make_unique<FakeNetServiceBrowser>();
        browser_ = browser.get();
        find_ = std::make_unique<FindServices>("_ipp._tcp.", "", std::move(browser));
        find_->setDelegate(&delegate_);
        find_->start();
    }

    ScopedManualClock scoped_;
    RecordingFindServicesDelegate delegate_;
    FakeNetServiceBrowser* browser_ = nullptr;
    std::unique_ptr<FindServices> find_;
};

TEST_F(FindServicesSlicesTest, BrowseWithoutReportEndsAfterSixteenSlices) {
    int slices = find_->runSlices(15, seconds(1), [] { return false; });
    // The number passed is one less than the slices of a browse that nothing ends: 15 gives 16,
    // and at 1 s each the clock stands at 16 s.
    EXPECT_EQ(slices, 16);
    EXPECT_FALSE(browser_->searching);
    EXPECT_EQ(browser_->stops, 1);
    EXPECT_EQ(scoped_.clock().elapsed(), seconds(16));
}

TEST_F(FindServicesSlicesTest, ReportEndsTheBrowseAtTheEndOfItsSlice) {
    auto lab = std::make_shared<FakeNetService>("Lab", "_ipp._tcp.", "local.");
    browser_->find(lab);
    // The answer falls at 2.5 s, within the third slice. The condition is checked only at the end
    // of a slice, so the browse returns after 3 slices and 3 s, not at once.
    platform::RunLoop::current().performAfter(seconds(2.5),
                                              [&] { lab->answer("lab.local.", {"10.0.0.5"}, 631); });
    int slices = find_->runSlices(15, seconds(1), [&] { return delegate_.sawFinalReport(); });
    EXPECT_EQ(slices, 3);
    EXPECT_EQ(scoped_.clock().elapsed(), seconds(3));
    EXPECT_TRUE(browser_->searching) << "a browse that reported is released with its owner, not stopped";
}

TEST_F(FindServicesSlicesTest, BrowseThatCannotStartOrLosesItsDaemonWaitsNoLonger) {
    // Refused at the start: not a single slice.
    auto refusing = std::make_unique<FakeNetServiceBrowser>();
    // Set before the browser is handed over, because start() already begins the search.
    refusing->refuseSearch = true;
    FindServices refused("_ipp._tcp.", "", std::move(refusing));
    refused.setDelegate(&delegate_);
    refused.start();
    EXPECT_TRUE(refused.browseFailed());
    EXPECT_EQ(refused.runSlices(15, seconds(1), [] { return false; }), 0);
    // No slice ran, so the clock has not moved. The times of the second part can therefore count
    // from 0.
    EXPECT_EQ(scoped_.clock().elapsed(), seconds(0));

    // The daemon goes away during the third slice: that slice is the last.
    platform::RunLoop::current().performAfter(seconds(2.5), [&] {
        // The fake itself refuses only at the start of a search, so the test calls the delegate
        // directly to report a failure in the middle.
        browser_->delegate()->netServiceBrowserDidNotSearch(*browser_, {-2, "daemon gone"});
    });
    // The condition stays false throughout, so only the failure at 2.5 s can have ended the
    // browse, again at the end of the third slice.
    EXPECT_EQ(find_->runSlices(15, seconds(1), [] { return false; }), 3);
    EXPECT_EQ(scoped_.clock().elapsed(), seconds(3));
    // Both browses share this delegate. Neither failure reaches it as a found service, not even as
    // an empty one.
    EXPECT_TRUE(delegate_.found.empty());
}

}  // namespace
}  // namespace lumora::test
