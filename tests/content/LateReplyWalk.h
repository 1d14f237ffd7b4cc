#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>

namespace lumora::test {

// A cloud browser's fixture (`Fixture`, with its simulator's `Fault`) plus
// the walk of a reply that comes late for a folder already left.
template <class Fixture, class Fault>
class LateReplyTest : public Fixture {
protected:
    // Signs in, opens `folder`, whose listing the service holds, goes back
    // before it arrives and lets it land after the listing of the folder
    // shown, once as a listing and once as a failure: the rows, the title
    // and the table stay the shown folder's, no failure panel comes up.
    // `quiet` holds once the client runs nothing more.
    void lateRepliesChangeNothing(const std::string& endpoint, const std::string& folder,
                                  const std::string& title, const std::function<bool()>& quiet,
                                  const std::function<bool()>& failurePanelShown) {
        const std::pair<const char*, Fault> cases[] = {
            {"late listing", Fault{.stall = true}},
            {"late failure", Fault{.status = 500, .stall = true}},
        };
        this->openSignedIn();
        const auto shown = this->rowNames();
        for (const auto& [name, fault] : cases) {
            SCOPED_TRACE(name);
            this->sim_.clearLog();
            this->sim_.scriptFault(endpoint, fault);
            this->tapRow(folder);
            ASSERT_TRUE(this->sim_.waitForRequestTo(endpoint, 1, std::chrono::seconds(30)));
            this->screen()->back();
            ASSERT_TRUE(this->waitForListing());
            ASSERT_EQ(this->rowNames(), shown);
            this->sim_.releaseStalls();
            ASSERT_TRUE(this->waitFor(quiet));
            this->step(0.5);
            EXPECT_EQ(this->screen()->title(), title);
            EXPECT_EQ(this->rowNames(), shown);
            EXPECT_FALSE(this->screen()->iTunesSharedTableView()->isHidden());
            EXPECT_FALSE(failurePanelShown());
        }
    }
};

}  // namespace lumora::test
