// The sections list of a location: which of its ten rows show, how high
// they are, the message count, the contact address, the pages it opens and
// the way home.
#include <gtest/gtest.h>

#include "App/Kit/Nearby/MoreAboutThis.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/TextMeasure.h"
#include "tests/location/LocationFixture.h"

namespace lumora::test {

namespace {

using platform::localizedString;

constexpr double kHidden = 0;
constexpr double kPlain = ServiceDetailsMoreViewController::kRowHeight;

}  // namespace

using LocationSectionsTest = LocationScreensTest;

// Each kind shows its row only with lines; the company row follows the
// company fields, the contact row the e-mail address.
TEST_F(LocationSectionsTest, RowsShowWhatTheLocationHas) {
    struct Case {
        const char* name;
        std::vector<std::string> kindsWithLines;
        std::vector<std::string> kindsWithoutLines;
        bool company;
        bool email;
        std::vector<std::size_t> shown;
        bool offered;
        // Kinds stored without lines before the ones above.
        std::vector<std::string> emptyKindsFirst{};
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {}, false, false, {}, false},
        // An address alone: the openers do not offer the screen.
        {"e-mail only", {}, {}, false, true, {9}, false},
        {"sections without lines", {}, {"OPERATION", "PRICING", "MESSAGE"}, false, false, {}, false},
        {"every kind",
         {"OPERATION", "CONTACT", "MESSAGE", "IMPORTANT", "PRICING", "TRAVEL", "ORGANIZATION",
          "CAPABILITIES"},
         {},
         true,
         true,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         true},
        {"company only", {}, {}, true, false, {6}, true},
        // The address section has no row of its own.
        {"travel and address", {"TRAVEL", "ADDRESS"}, {}, false, false, {5}, true},
        // Two sections of a kind: the first is the one shown, so it alone
        // decides both the row and the offer.
        {"an empty OPERATION before one with lines",
         {"OPERATION"},
         {},
         false,
         false,
         {},
         false,
         {"OPERATION"}},
        {"an OPERATION with lines before an empty one",
         {"OPERATION"},
         {"OPERATION"},
         false,
         false,
         {0},
         true},
    };
    launchOn("phone568");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto service = storeService(storeDirectory({.id = "rows" + std::to_string(++n)}));
        for (const auto& kind : c.emptyKindsFirst) addSection(service, kind, kind + " title", {});
        for (const auto& kind : c.kindsWithLines)
            addSection(service, kind, kind + " title", {{"Label", "Text"}});
        for (const auto& kind : c.kindsWithoutLines) addSection(service, kind, kind + " title", {});
        if (c.company) {
            service->setCompanyDepartment(std::string("Prints"));
            ASSERT_TRUE(mainContext()->save());
        }
        if (c.email) addLink(service, "EMAIL", std::string("desk@example.org"));
        EXPECT_EQ(MoreAboutThis::showMoreAboutThisWithService(service), c.offered);
        showSections(service);
        for (std::size_t row = 0; row < ServiceDetailsMoreViewController::kRowCount; ++row) {
            SCOPED_TRACE(row);
            const bool shown = std::find(c.shown.begin(), c.shown.end(), row) != c.shown.end();
            EXPECT_EQ(rowHeight(row), shown ? kPlain : kHidden);
        }
        EXPECT_EQ(sections_->detailsTableView()->numberOfRowsInSection(0), 10u);
    }
}

// A title taller than 46 points makes the row its height plus 20; the
// measure stops at 66, so no row is higher than 86.
TEST_F(LocationSectionsTest, RowHeightsFollowTheTitle) {
    const auto measured = [](const std::string& text) {
        return platform::TextMeasure::sizeOfText(text, 17, 320).height;
    };
    const std::string oneLine = "Hours";
    std::string threeLines = "Opening hours";
    while (measured(threeLines) <= 46) threeLines += " and more";
    std::string manyLines = threeLines;
    while (measured(manyLines) <= 66) manyLines += " and more";
    ASSERT_LE(measured(threeLines), 66);

    auto service = printer();
    addSection(service, "OPERATION", oneLine, {{"Monday", "9 to 5"}});
    addSection(service, "PRICING", threeLines, {{"Page", "0.10"}});
    addSection(service, "TRAVEL", manyLines, {{"Bus", "Line 5"}});
    addLink(service, "EMAIL", std::string("desk@example.org"));
    openSections(service);
    EXPECT_EQ(rowHeight(0), kPlain);
    EXPECT_EQ(rowHeight(4), measured(threeLines) + 20);
    EXPECT_GT(rowHeight(4), kPlain);
    EXPECT_EQ(rowHeight(5), 86);
    // The contact row is 66 whatever it says.
    EXPECT_EQ(rowHeight(9), kPlain);
}

// The message row counts the section's lines and the job's messages; a job
// with messages shows the row even without the section.
TEST_F(LocationSectionsTest, TheMessageRowCountsTheJobsMessages) {
    struct Case {
        const char* name;
        bool messageSection;
        std::vector<std::string> messages;
        std::string count;
    };
    const std::vector<Case> cases = {
        {"messages only", false, {"Paper jam cleared", "Ready at the desk"}, "2"},
        {"section and message", true, {"One"}, "2"},
        {"section only", true, {}, "1"},
    };
    launchOn("phone568");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto service = storeService(storeDirectory({.id = "msg" + std::to_string(++n)}));
        addSection(service, "CONTACT", "Contact", {{"Phone", "555"}});
        if (c.messageSection) addSection(service, "MESSAGE", "Notes", {{"Today", "Open late"}});
        auto job = jobAt(service, c.messages);
        EXPECT_TRUE(MoreAboutThis::showMoreAboutThisWithJob(job));
        showSections(service, job);
        EXPECT_EQ(rowHeight(2), kPlain);
        auto cell = sections_->detailsTableView()->cellForRowAtIndexPath({0, 2});
        ASSERT_TRUE(cell);
        auto* count =
            dynamic_cast<platform::Label*>(cell->viewWithTag(ServiceDetailsMoreViewController::kCountTag));
        ASSERT_TRUE(count);
        EXPECT_EQ(count->text(), c.count);
        auto* title =
            dynamic_cast<platform::Label*>(cell->viewWithTag(ServiceDetailsMoreViewController::kTitleTag));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text(), localizedString("Message"));
    }
}

// The same location opened for itself: a job's messages do not count.
TEST_F(LocationSectionsTest, WithoutAJobMessagesOfAJobDoNotCount) {
    auto service = printer();
    addSection(service, "CONTACT", "Contact", {{"Phone", "555"}});
    jobAt(service, {"Paper jam cleared"});
    openSections(service);
    EXPECT_EQ(rowHeight(2), kHidden);
    EXPECT_EQ(rowHeight(1), kPlain);
}

// The last "EMAIL" link gives the address from the first display on; a
// last one without an address leaves it empty and the row hidden.
TEST_F(LocationSectionsTest, TheLastEmailLinkIsTheContactAddress) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::optional<std::string>>> links;
        std::string address;
    };
    const std::vector<Case> cases = {
        {"last wins",
         {{"EMAIL", "first@example.org"}, {"PHONE", "555"}, {"EMAIL", "last@example.org"}},
         "last@example.org"},
        {"kind is exact",
         {{"EMAIL", "desk@example.org"}, {"email", "lower@example.org"}},
         "desk@example.org"},
        {"last without address", {{"EMAIL", "desk@example.org"}, {"EMAIL", std::nullopt}}, ""},
    };
    launchOn("phone568");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto service = storeService(storeDirectory({.id = "mail" + std::to_string(++n)}));
        addSection(service, "CONTACT", "Contact", {{"Phone", "555"}});
        for (const auto& [type, data] : c.links) addLink(service, type, data);
        showSections(service);
        EXPECT_EQ(sections_->contactEmailAddress(), c.address);
        EXPECT_EQ(rowHeight(9), c.address.empty() ? kHidden : kPlain);
        if (!c.address.empty()) {
            const auto description = sections_->detailsTableView()->cellForRowAtIndexPath({0, 9})->describe();
            EXPECT_NE(description.find(c.address), std::string::npos) << description;
            EXPECT_NE(description.find(localizedString("Add to contacts")), std::string::npos);
        }
    }
}

// A row opens its page with its number; two quick taps push one page; the
// home question travels with it.
TEST_F(LocationSectionsTest, ARowOpensItsPageOnce) {
    auto service = printer();
    addSection(service, "PRICING", "Prices", {{"Page", "0.10"}});
    openSections(service);
    const auto depth = dashboard()->navigationController()->viewControllers().size();
    ASSERT_EQ(platform::ScreenInput::selectRow({0, 4}), platform::InputResult::Done);
    sections_->tableViewDidSelectRowAtIndexPath(*sections_->detailsTableView(), {0, 4});
    step(0.5);
    EXPECT_EQ(dashboard()->navigationController()->viewControllers().size(), depth + 1);
    auto page = std::dynamic_pointer_cast<ServiceDetailsEvenMoreViewController>(top());
    ASSERT_TRUE(page) << topClass();
    EXPECT_EQ(page->contentIndex(), 4);
    EXPECT_TRUE(page->showConfirmationForHomeButton());
    EXPECT_EQ(page->titleLabel()->text(), "Prices");
    // Back on the list, taps work again.
    page->back();
    step(0.5);
    EXPECT_FALSE(sections_->didSelectRow());
    ASSERT_EQ(platform::ScreenInput::selectRow({0, 4}), platform::InputResult::Done);
    step(0.5);
    EXPECT_EQ(dashboard()->navigationController()->viewControllers().size(), depth + 1);
}

// From the details the list asks before leaving for home; from a job's
// detail it goes at once.
TEST_F(LocationSectionsTest, HomeAsksOnlyWhenTheOpenerSaysSo) {
    auto service = printer();
    addSection(service, "PRICING", "Prices", {{"Page", "0.10"}});
    openSections(service);
    ASSERT_EQ(platform::ScreenInput::tap("btn_top_home_"), platform::InputResult::Done);
    ASSERT_TRUE(app().topAlert());
    EXPECT_EQ(app().topAlert()->tag(), ServiceDetailsMoreViewController::kHomeAlertTag);
    app().topAlert()->clickButtonAtIndex(1);  // "No"
    step(0.5);
    EXPECT_EQ(top(), sections_);
    ASSERT_EQ(platform::ScreenInput::tap("btn_top_home_"), platform::InputResult::Done);
    app().topAlert()->clickButtonAtIndex(0);  // "Yes"
    step(0.5);
    EXPECT_EQ(topClass(), "DashBoardViewController");

    showSections(service, jobAt(service, {}));
    ASSERT_EQ(platform::ScreenInput::tap("btn_top_home_"), platform::InputResult::Done);
    step(0.5);
    EXPECT_FALSE(app().topAlert());
    EXPECT_EQ(topClass(), "DashBoardViewController");
}

}  // namespace lumora::test
