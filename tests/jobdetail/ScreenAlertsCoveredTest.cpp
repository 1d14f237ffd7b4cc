// A job notification comes while a screen's own alert or action sheet is
// up: the mail account form's "Missing information" (Done on an empty
// form), the enterprise sign-up's "Please enter a valid e-mail address."
// and the photos' "Choose the print quality". As a wait box, each stands
// with its screen: on a tablet home takes the screen away and the alert or
// sheet goes with it, so the details' drawn Close takes a point at once; on
// a phone the details pushed over the screen cover it with its screen,
// their drawn back takes a point, and the alert or sheet is in front again
// on the return. A phone's sign-up sheet stays in front of the details
// pushed behind it, and keeps its alert in front.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Email/Accounts/EmailPluginConfigProviderViewController.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/Photos/AssetsLibrary.h"
#include "Platform/UI/ActionSheet.h"
#include "Services/DataModel/UserAccount.h"
#include "Sources/Photos/ChoosePicturePluginDetailsViewController.h"
#include "tests/jobdetail/WaitBoxesFixture.h"
#include "tests/support/FindScreen.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::localizedString;
using platform::ScreenInput;

class ScreenAlertsTest : public WaitBoxesUnderJobDetailsTest {
public:
    // What the screen put up: an action sheet's title, or an alert's
    // title or message.
    struct Up {
        std::string words;
        bool sheet = false;
    };
    // The rows: each shows its screen on `profile_` and brings up what it
    // asks or tells; held.screen is the screen.
    Up mailFormMissingInformation() {
        launchOnProfile();
        EXPECT_EQ(ScreenInput::tap("Email"), InputResult::Done);
        step(1);
        EXPECT_EQ(ScreenInput::tap("Other IMAP account"), InputResult::Done);
        step(1);
        auto form = findScreenIn<EmailPluginConfigProviderViewController>(shell->navControl());
        EXPECT_TRUE(form) << topClass();
        held.screen = form;
        EXPECT_EQ(ScreenInput::tap(localizedString("Done")), InputResult::Done);
        step(0.5);
        return {localizedString("Missing information")};
    }
    // The enterprise directory holds an account that still needs its mail:
    // the switch opens the enterprise sign-up, and Go on an empty address
    // tells what is missing.
    Up enterpriseSignUpsAddress() {
        activatePublic(true);
        EXPECT_TRUE(KVLumoraService::sharedKVLumoraService().createEnterpriseDirectory(sim.baseUrl()));
        {
            auto main = mainContext();
            auto enterprise = DataAccessHelper::getDirectoryOfTypeOnContext("ENTERPRISE", main);
            EXPECT_TRUE(enterprise);
            if (!enterprise) return {};
            auto account = main->insertNew<UserAccount>();
            account->setUserTag(std::string("tag-enterprise"));
            account->setIsActivated(false);
            enterprise->setUserAccount(account);
            EXPECT_TRUE(main->save());
        }
        launchOnProfile();
        openSettingsSwitch("Enterprise printing switch");
        EXPECT_EQ(topClass(), "RequestActivationViewController");
        held.screen = top();
        EXPECT_EQ(ScreenInput::tap("Go"), InputResult::Done);
        step(0.5);
        return {localizedString("hint30")};
    }
    // A photo of the camera roll chosen, and Next: the quality is asked.
    Up photosQuality() {
        activatePublic(true);
        std::error_code ignored;
        std::filesystem::remove_all(platform::AssetsLibrary::photosFolder(), ignored);
        const auto path = std::filesystem::path(::testing::TempDir()) / "covered-photo.png";
        std::vector<std::uint8_t> rgba(40 * 30 * 4, 200);
        const auto bytes = platform::pngRepresentation(platform::Image(40, 30, 1.0, std::move(rgba)));
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        auto [url, refusal] = platform::AssetsLibrary::addPhotoFile(path, "");
        EXPECT_TRUE(url) << refusal;
        launchOnProfile();
        EXPECT_EQ(ScreenInput::tap("Pictures"), InputResult::Done);
        step(1);
        EXPECT_EQ(ScreenInput::tap("Camera Roll"), InputResult::Done);
        step(1);
        EXPECT_EQ(ScreenInput::tap("Photo 1"), InputResult::Done);
        grid_ = findScreenIn<ChoosePicturePluginDetailsViewController>(shell->navControl());
        EXPECT_TRUE(grid_) << topClass();
        if (!grid_) return {};
        held.screen = grid_;
        auto next = grid_->navigationItem().rightBarButtonItem;
        EXPECT_TRUE(next && next->tap());
        step(0.5);
        return {localizedString("hint0"), true};
    }

protected:
    void TearDown() override {
        grid_.reset();
        WaitBoxesUnderJobDetailsTest::TearDown();
    }
    // It is on screen, in front.
    static bool inFront(const Up& up) {
        if (up.sheet) {
            const auto sheet = platform::ActionSheet::frontSheet();
            return sheet && sheet->title() == up.words;
        }
        const auto alert = platform::Application::sharedApplication().topAlert();
        return alert && (alert->title() == up.words || alert->message() == up.words);
    }

    std::shared_ptr<ChoosePicturePluginDetailsViewController> grid_;
};

struct AlertRow {
    const char* name;
    ScreenAlertsTest::Up (ScreenAlertsTest::*show)();
    const char* profile;
    // On a phone the screen stays in front of the details (a sign-up's
    // sheet).
    bool staysInFront = false;
};

class ScreenAlertsUnderJobDetails : public ScreenAlertsTest,
                                    public ::testing::WithParamInterface<AlertRow> {};

TEST_P(ScreenAlertsUnderJobDetails, AScreensAlertOrActionSheetStandsWithItsScreen) {
    const auto& row = GetParam();
    profile_ = row.profile;
    storeJobAs({.jobId = "N-1", .status = 4});
    const auto up = (this->*row.show)();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(held.screen.lock()) << "the row's screen is not up";
    ASSERT_TRUE(inFront(up)) << up.words << " is not up on " << topClass() << "\n"
                             << alertsUp() << app().describeScreen();

    ASSERT_TRUE(shell->showJobDetailsWithJobId("N-1"));
    step(0.5);
    if (tablet()) {
        // Home took the screen away, and what it put up with it.
        EXPECT_EQ(topClass(), "JobHistoryDetailViewController");
        EXPECT_EQ(alertsUp(), "");
        EXPECT_FALSE(platform::ActionSheet::frontSheet());
        tapDrawnClose();
        step(1);
        EXPECT_EQ(topClass(), "DashBoardViewController") << "the details took the point";
        EXPECT_TRUE(app().shownAlerts().empty()) << "gone with its screen\n" << alertsUp();
        EXPECT_FALSE(platform::ActionSheet::frontSheet());
        return;
    }
    if (row.staysInFront) {
        // The sign-up's sheet stands in front of the details pushed behind
        // it, its alert in front of it.
        EXPECT_TRUE(held.screen.lock()->isShown());
        ASSERT_TRUE(inFront(up)) << "a sheet in front keeps its alert\n" << alertsUp();
        ASSERT_EQ(ScreenInput::chooseAlertButton(localizedString("Dismiss")), InputResult::Done);
        step(0.5);
        shell->hideAuthenticationFlow();
        step(1);
    } else {
        EXPECT_FALSE(inFront(up)) << "covered with its screen";
        EXPECT_EQ(alertsUp(), "");
    }
    // The details' back, where it is drawn, takes a point.
    ASSERT_EQ(topClass(), "JobHistoryDetailViewController");
    const auto back = drawnTarget("btn_top_back_", *shell->navControl()->view());
    ASSERT_TRUE(back);
    ASSERT_TRUE(pointAt(*back)) << "the details took no point";
    step(1);
    if (row.staysInFront) {
        EXPECT_NE(topClass(), "JobHistoryDetailViewController");
        return;
    }
    EXPECT_EQ(top(), held.screen.lock()) << topClass();
    EXPECT_TRUE(inFront(up)) << "back with its screen\n" << alertsUp();
    if (grid_) {
        EXPECT_FALSE(grid_->isConverting()) << "nothing ran under the details";
        ASSERT_EQ(ScreenInput::chooseSheetButton(localizedString("Cancel")), InputResult::Done);
        step(0.5);
        EXPECT_FALSE(platform::ActionSheet::frontSheet());
    }
}

const AlertRow kAlertRows[] = {
    {"TheMailFormsMissingInformation", &ScreenAlertsTest::mailFormMissingInformation, "tablet"},
    {"TheMailFormsMissingInformation", &ScreenAlertsTest::mailFormMissingInformation, "tablet-landscape"},
    {"TheMailFormsMissingInformation", &ScreenAlertsTest::mailFormMissingInformation, "phone480"},
    {"TheEnterpriseSignUpsAddress", &ScreenAlertsTest::enterpriseSignUpsAddress, "tablet"},
    {"TheEnterpriseSignUpsAddress", &ScreenAlertsTest::enterpriseSignUpsAddress, "tablet-landscape"},
    {"TheEnterpriseSignUpsAddress", &ScreenAlertsTest::enterpriseSignUpsAddress, "phone480", true},
    {"ThePhotosQuality", &ScreenAlertsTest::photosQuality, "phone480"},
    {"ThePhotosQuality", &ScreenAlertsTest::photosQuality, "tablet"},
};

INSTANTIATE_TEST_SUITE_P(Screens, ScreenAlertsUnderJobDetails, ::testing::ValuesIn(kAlertRows),
                         [](const ::testing::TestParamInfo<AlertRow>& row) {
                             std::string profile = row.param.profile;
                             std::replace(profile.begin(), profile.end(), '-', '_');
                             return std::string(row.param.name) + "_" + profile;
                         });

}  // namespace
}  // namespace lumora::test
