// The connection security details: what each level shows, the trusted
// level's shifted picture and heading, the layout under the bars on a phone
// and a tablet, and the back button.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Shell/ScreenRegistration.h"
#include "Platform/UI/ScreenInput.h"
#include "tests/terms/TermsFixture.h"

namespace lumora::test {
namespace {

using platform::Rect;

// Each test reads the views of a details screen right after making it. pushDetails puts a screen
// on the fixture's navigation stack and lays it out; the catalogue test asks for its screens by
// name and needs no stack. The tests that go through several cases pop each screen before the next
// push, so each case starts with below_ alone on the stack. Expected frames come from a level 1
// screen or from the view's own bounds, not from fixed positions.
class SecurityDetailsTest : public TermsTest {
protected:
    std::shared_ptr<SecurityDetailsViewController> pushDetails(std::int64_t level) {
        auto details = std::make_shared<SecurityDetailsViewController>(level);
        nav_->pushViewController(details, true);
        // The tests read frames straight after the push, so the layout is forced here instead of
        // being left to a later pass.
        details->layoutViewIfNeeded();
        return details;
    }
};

TEST_F(SecurityDetailsTest, EachLevelHasItsPictureAndTexts) {
    struct LevelCase {
        std::int64_t level;
        const char* image;
        const char* title;
        const char* description;
        // The trusted picture and heading sit further left (and the picture
        // lower) than the warnings'.
        double shiftX;
        double imageShiftY;
    };
    // Level 2 is the only trusted case. Levels 0, 3 and 4 expect the same texts, and level 1
    // differs from them only in its description.
    const LevelCase cases[] = {
        {0, "icon_warning_big", "notification72", "notification82", 0, 0},
        {1, "icon_warning_big", "notification72", "notification81", 0, 0},
        {2, "icon_trust_big", "notification79", "notification83", -7, 3},
        {3, "icon_warning_big", "notification72", "notification82", 0, 0},
        {4, "icon_warning_big", "notification72", "notification82", 0, 0},
    };
    // Where a warning puts them.
    const auto warning = pushDetails(1);
    // The frames are copied by value, so they can still be compared after this screen is popped.
    const Rect image = warning->secImage()->frame();
    const Rect title = warning->securityTitleLabel()->frame();
    const Rect description = warning->securityDescription()->frame();
    nav_->popViewControllerAnimated(false);

    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        const auto details = pushDetails(c.level);
        EXPECT_EQ(details->secLevel(), c.level);
        EXPECT_EQ(details->secImage()->image().name(), c.image);
        EXPECT_GT(details->secImage()->image().size().width, 0) << "the picture is drawn";
        EXPECT_EQ(details->securityTitleLabel()->text(), platform::localizedString(c.title));
        // The check above would also hold if the lookup gave back the bare key, so the text must
        // differ from the key as well.
        EXPECT_NE(details->securityTitleLabel()->text(), c.title) << "the text has an entry";
        EXPECT_EQ(details->securityDescription()->text(), platform::localizedString(c.description));
        EXPECT_NE(details->securityDescription()->text(), c.description);
        EXPECT_EQ(details->securityDescription()->fontSize(), 14);
        EXPECT_EQ(details->securityDescription()->textColor(), platform::Color::fromRgb(90, 90, 90));

        // For level 2 the picture must be 7 further left and 3 lower than the warning's, and the
        // heading 7 further left at the same height. A shift of 0 demands the warning's exact
        // frame.
        EXPECT_EQ(details->secImage()->frame(), image.offsetBy(c.shiftX, c.imageShiftY));
        EXPECT_EQ(details->securityTitleLabel()->frame(), title.offsetBy(c.shiftX, 0));
        EXPECT_EQ(details->securityDescription()->frame(), description);
        nav_->popViewControllerAnimated(false);
    }
}

TEST_F(SecurityDetailsTest, TheTextsFollowTheScreenBelowTheBars) {
    struct ProfileCase {
        const char* profile;
        double width;
    };
    for (const ProfileCase c : {ProfileCase{"phone480", 320}, ProfileCase{"tablet", 768}}) {
        SCOPED_TRACE(c.profile);
        // The profile is set before the screen is made, so the screen is laid out for that device
        // from the start.
        app().setDeviceProfile(*platform::DeviceState::profileNamed(c.profile));
        const auto details = pushDetails(1);
        const auto bounds = details->view()->bounds();
        // The margins below are measured from these bounds, so the test stops here if the profile
        // gave another width.
        ASSERT_EQ(bounds.width(), c.width);
        const double top = details->topLayoutGuideLength();
        EXPECT_EQ(top, 64) << "status bar and navigation bar";
        const Rect image = details->secImage()->frame();
        const Rect title = details->securityTitleLabel()->frame();
        const Rect description = details->securityDescription()->frame();
        EXPECT_GE(image.minY(), top);
        EXPECT_GE(title.minY(), top);
        EXPECT_GE(title.minX(), image.maxX());
        // The description starts under whichever ends lower, the picture or the heading, so it
        // overlaps neither.
        EXPECT_GE(description.minY(), std::max(image.maxY(), title.maxY()));
        // The same right margins at every width (the description's text
        // keeps 5 more inside its view), and the text down to the bottom.
        EXPECT_EQ(bounds.width() - title.maxX(), 15);
        // At a width of 320 the heading ends at 305 and the description at 310; at 768 they end at
        // 753 and 758.
        EXPECT_EQ(bounds.width() - description.maxX(), 10);
        EXPECT_EQ(bounds.height() - description.maxY(), 15);
        nav_->popViewControllerAnimated(false);
    }
}

TEST_F(SecurityDetailsTest, BackLeavesTheScreen) {
    const auto details = pushDetails(1);
    EXPECT_EQ(details->title(), platform::localizedString("Security details"));
    const auto& back = details->navigationItem().leftBarButtonItem;
    ASSERT_TRUE(back);
    EXPECT_EQ(back->image().name(), "btn_top_back_");
    ASSERT_EQ(platform::ScreenInput::tap("Back"), platform::InputResult::Done);
    // One controller left, and that one below_, means the tap popped the details screen and
    // nothing else.
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
    EXPECT_EQ(nav_->topViewController(), below_);
}

TEST_F(SecurityDetailsTest, TheCatalogueMakesBothScreens) {
    // Registration comes first, so that the names asked for below can be found.
    registerApplicationScreens();
    auto& catalogue = ScreenCatalogue::shared();
    const auto terms = catalogue.makeAs<DirectoryTermsOfUse>("DirectoryTermsOfUse");
    ASSERT_TRUE(terms);
    EXPECT_TRUE(terms->disclaimersArray().empty());
    const auto details = catalogue.makeAs<SecurityDetailsViewController>("SecurityDetailsViewController");
    ASSERT_TRUE(details);
    // No level is passed when the screen is made by name, so it starts at 0.
    EXPECT_EQ(details->secLevel(), 0);
}

}  // namespace
}  // namespace lumora::test
