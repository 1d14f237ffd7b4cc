// The settings screen through the screen layer, on the simulator: the rows
// of each account kind with their descriptions and security notices, the
// switches, the sign-out and its failure, the support mail and About, and
// the observations that end with the screen.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "App/Kit/Cloud/BoxManager.h"
#include "App/Kit/Cloud/CloudStorageHolders.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "Platform/UI/MailComposeViewController.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/TextMeasure.h"
#include "Services/Listener/DirectoryDisableArguments.h"
#include "tests/shell/SettingsFixture.h"
#include "tests/support/TempDir.h"

namespace lumora::test {
namespace {

using platform::IndexPath;
using platform::InputResult;
using platform::ScreenInput;

// Each test starts on the dashboard of a launched shell and puts the opened screen into settings.
// The helpers that read cells and heights go through that field, so openSettings must have filled
// it first.
class SettingsScreenTest : public SettingsTest {
protected:
    // The base prepares the simulator, the store and the accepted terms; the shell is launched
    // only after that, so it starts on them.
    void SetUp() override {
        SettingsTest::SetUp();
        launchShell();
    }
    // Whether mail can be sent is static state that one test turns on, so it is reset here before
    // the next test. The base then lets the queues drain before it stops the simulator.
    void TearDown() override {
        platform::MailComposeViewController::reset();
        SettingsTest::TearDown();
    }
    // Back to the dashboard, the store as new.
    void restart() {
        // The screen is left and the queues are drained before any row is deleted, so no queued
        // operation still works on the rows being wiped.
        shell->navControl()->popToRootViewControllerAnimated(false);
        settle();
        // The access control credentials live in the keychain service and not in the store, so
        // wiping the store alone would leave them behind.
        KeychainAppService::clearKVACCredentials();
        wipeStore();
        // The wipe deletes the built-in directories as well. They are made again and the public
        // one is pointed back at the simulator, as the base's SetUp does.
        KVLumoraService::createBuiltInDirectories(mainContext());
        ofType("PPL")->setDirectoryUrl(sim.baseUrl() + "/ppl");
        ASSERT_TRUE(mainContext()->save());
    }
    // Looks at direct subviews only and returns the first with the tag, or null when none has it.
    static std::shared_ptr<platform::View> tagged(const platform::View& cell, int tag) {
        for (const auto& sub : cell.subviews()) {
            if (sub->tag() == tag) return sub;
        }
        return nullptr;
    }
    // The table keeps cells for the rows in view only: a row is scrolled to
    // first, as a person would.
    std::shared_ptr<platform::TableViewCell> cell(std::size_t section, std::size_t row) {
        auto table = settings->moreTableView();
        table->scrollToRowAtIndexPath(IndexPath{section, row}, platform::TableViewScrollPosition::None);
        return table->cellForRowAtIndexPath(IndexPath{section, row});
    }
    // A row carries its switch either as the accessory view or as a subview with the control tag;
    // the accessory is tried first. The result is null when the row has neither.
    std::shared_ptr<platform::Switch> rowSwitch(std::size_t section, std::size_t row) {
        auto c = cell(section, row);
        if (auto accessory = std::dynamic_pointer_cast<platform::Switch>(c->accessoryView()))
            return accessory;
        return std::dynamic_pointer_cast<platform::Switch>(tagged(*c, MoreViewController::kControlTag));
    }
    // The text sits in the first row of a section. A row without a text view gives an empty
    // string, so a comparison fails with a readable message.
    std::string description(std::size_t section) {
        auto view = std::dynamic_pointer_cast<platform::TextView>(
            tagged(*cell(section, 0), MoreViewController::kDescriptionTag));
        return view ? view->text() : "";
    }
    // Asks the table's delegate and not a cell, so a collapsed row can be measured too: it answers
    // 0.
    double height(std::size_t section, std::size_t row) {
        auto table = settings->moreTableView();
        return table->delegate()->tableViewHeightForRowAtIndexPath(*table, IndexPath{section, row}).value();
    }
    // Shows another screen over the settings and comes back: they appear again.
    void appearAgain() {
        // Neither move is animated, so callers check the rows right after this without stepping
        // the clock.
        shell->navControl()->pushViewController(std::make_shared<platform::ViewController>(), false);
        shell->navControl()->popViewControllerAnimated(false);
    }
    static std::string text(const char* key) { return platform::localizedString(key); }

    // This is an owning reference: it keeps the screen alive even after the navigation has popped
    // it. A test about the screen's end has to reset it first.
    std::shared_ptr<MoreViewController> settings;
};

// The notice needs both an activated account and a stored security row. Level 2 gives the green
// notice, levels 0, 1 and 4 the orange one, and 1 differs from 0 and 4 in its explanation. An
// account that is only registered shows no notice even with a row stored.
TEST_F(SettingsScreenTest, EnterpriseRowFollowsTheAccountAndTheStoredSecurity) {
    const struct {
        const char* name;
        bool activated;
        // Without a value no row is stored at all, which differs from 0: that stores a row and
        // brings up a warning.
        std::optional<int> level;  // of the server's stored row
        const char* icon;          // of the notice; nothing without one
        const char* heading;
        const char* explanation;
        platform::Color colour;
    } cases[] = {
        {"no record", true, std::nullopt, nullptr, nullptr, nullptr, {}},
        {"trusted by the system", true, 2, "icon_trust_small", "notification79", "notification83",
         platform::Color::fromRgb(0, 132, 36)},
        {"accepted by the user", true, 1, "icon_warning_small", "notification72", "notification81",
         platform::Color::fromRgb(247, 147, 30)},
        {"not encrypted", true, 0, "icon_warning_small", "notification72", "notification82",
         platform::Color::fromRgb(247, 147, 30)},
        {"rejected", true, 4, "icon_warning_small", "notification72", "notification82",
         platform::Color::fromRgb(247, 147, 30)},
        {"registered only", false, 1, nullptr, nullptr, nullptr, {}},
    };
    const auto plain = MoreViewController::returnEnterpriseDescription();
    // The description counts for at least 60. A text 40 high gives 60 + 45 + 5 = 110, one 80 high
    // gives 130. The account lines added for an activated account do not change the expected
    // height.
    const double plainHeight = std::max(plain->frame().height(), 60.0) + 45 + 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a fresh store; otherwise the account and security row of the case before
        // would still be found.
        restart();
        giveAccount("ENTERPRISE", "ann@example.com", c.activated);
        if (c.level) storeSecurity("http", *c.level, *c.level == 2);
        settings = openSettings();
        ASSERT_TRUE(settings);

        EXPECT_EQ(rowSwitch(0, 0)->isOn(), c.activated);
        const std::string lines = text("hint126") + "\nann@example.com\n\n";
        // With a start position of 0, rfind can match only at the beginning, so this is a prefix
        // test. It is compared with the flag so that the lines must also be missing when the
        // account is not activated.
        EXPECT_EQ(description(0).rfind(lines, 0) == 0, c.activated) << description(0);
        // The last used printer row stays in the table without an active account; it is hidden and
        // collapsed to 0, so the row numbers do not shift.
        EXPECT_EQ(height(0, 1), c.activated ? 55.0 : 0.0);
        EXPECT_EQ(cell(0, 1)->isHidden(), !c.activated);
        if (!c.icon) {
            // Without a notice the icon may be missing or merely detached from its cell; both
            // pass.
            EXPECT_FALSE(settings->warningIconEnterprise() && settings->warningIconEnterprise()->superview());
            EXPECT_EQ(height(0, 0), plainHeight);
            // The checks below read the heading and explanation, which are null in these cases.
            continue;
        }
        auto icon = settings->warningIconEnterprise();
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->superview(), cell(0, 0).get());
        EXPECT_EQ(icon->image().name(), c.icon);
        EXPECT_EQ(settings->warningTextEnterprise()->text(), text(c.heading));
        EXPECT_EQ(settings->warningTextEnterprise()->textColor(), c.colour);
        EXPECT_EQ(settings->warningDescriptionEnterprise()->text(), text(c.explanation));
        const double explanation = platform::TextMeasure::sizeOfText(text(c.explanation), 12, 240).height;
        // The notice adds fixed parts of 75 and 32 and the measured height of its explanation: one
        // 30 high makes the row 137 taller than the plain one.
        EXPECT_EQ(height(0, 0), plainHeight + 75 + 32 + explanation);
    }
}

// An active public account overrides the stored preference on screen: the switch goes off and
// cannot be used, though the test never changes the preference itself.
TEST_F(SettingsScreenTest, PublicAccountLeavesTheLastUsedPrinterSwitchOffAndDisabled) {
    giveAccount("ENTERPRISE", "ann@example.com", true);
    KeychainAppService::setLastUsedEnterpriseServiceAsDefault(true);
    settings = openSettings();
    EXPECT_TRUE(rowSwitch(0, 1)->isOn());
    EXPECT_TRUE(rowSwitch(0, 1)->isEnabled());
    // Taken while the public section has no account; the account's lines are expected to add 40 to
    // it.
    const double before = height(1, 0);

    giveAccount("PPL", "bob@example.com", true);
    // The account was written straight to the store, so the screen has to appear again before its
    // rows are checked.
    appearAgain();
    EXPECT_FALSE(rowSwitch(0, 1)->isOn());
    EXPECT_FALSE(rowSwitch(0, 1)->isEnabled());
    EXPECT_TRUE(rowSwitch(1, 0)->isOn());
    EXPECT_NE(description(1).find("bob@example.com"), std::string::npos);
    EXPECT_EQ(height(1, 0), before + 40);
}

TEST_F(SettingsScreenTest, AccessControlNoticeKeepsItsFirstLevelUntilSwitchedOff) {
    ASSERT_TRUE(KeychainAppService::saveKVACserverWithUsernameAndPassword(sim.baseUrl(), "carl", "secret"));
    storeSecurity("http", 1, true);
    settings = openSettings();
    EXPECT_TRUE(rowSwitch(2, 0)->isOn());
    EXPECT_NE(description(2).find("\ncarl\n"), std::string::npos) << description(2);
    // The description names the user but must never show the password.
    EXPECT_EQ(description(2).find("secret"), std::string::npos);
    ASSERT_TRUE(settings->warningDescriptionKVAC());
    EXPECT_EQ(settings->warningDescriptionKVAC()->text(), text("notification81"));

    auto row = DataAccessHelper::getSecurityForHostWithSchemeOnContext("127.0.0.1", "http", mainContext());
    // The level is raised from 1 to 2 in the store while the notice is showing. The notice must
    // still give the explanation of level 1 after the screen reappears.
    row->setSecurityLevel(2);
    ASSERT_TRUE(mainContext()->save());
    appearAgain();
    EXPECT_EQ(settings->warningDescriptionKVAC()->text(), text("notification81"));

    ASSERT_EQ(ScreenInput::tap("Access control switch"), InputResult::Done);
    // Switching off removes the notice and the stored credentials together, which ends the hold on
    // the first level.
    EXPECT_FALSE(settings->warningIconKVAC());
    EXPECT_FALSE(KeychainAppService::isKVACEnabled());
    EXPECT_FALSE(rowSwitch(2, 0)->isOn());
}

TEST_F(SettingsScreenTest, JobConfirmationAndDistanceUnitAreStored) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // The fixture removes the key, so the true found after opening was written by the screen as
    // its default.
    ASSERT_FALSE(defaults.hasKey("jobConfirmation"));
    settings = openSettings();
    EXPECT_TRUE(defaults.boolForKey("jobConfirmation"));
    EXPECT_TRUE(rowSwitch(5, 0)->isOn());
    ASSERT_EQ(ScreenInput::tap("Job confirmation switch"), InputResult::Done);
    EXPECT_FALSE(defaults.boolForKey("jobConfirmation"));
    // Off is stored as false and the key stays. If the key were removed, the next opening would
    // turn the confirmation on again.
    EXPECT_TRUE(defaults.hasKey("jobConfirmation"));

    // Goes to segment 1 and back, so the stored value is seen changing in both directions; segment
    // 0 stands for metric.
    for (int segment : {0, 1, 0}) {
        ASSERT_EQ(ScreenInput::selectSegment(MoreViewController::kControlTag, segment), InputResult::Done);
        EXPECT_EQ(defaults.boolForKey("metricSystem"), segment == 0);
    }
}

// Every section header is a key of the text table, the distance one too:
// under a table whose texts differ from their keys, each header shows its
// key's text, never a literal. The shipped table names the distance section.
TEST_F(SettingsScreenTest, SectionHeadersComeFromTheTextTable) {
    // A table of its own, so reading the shipped texts leaves the shared one untouched.
    platform::LocalizationTable shipped;
    ASSERT_TRUE(shipped.loadFromFile(std::filesystem::path(LUMORA_SOURCE_RESOURCES) / "Localizable.json"));
    EXPECT_EQ(shipped.localizedString("Distance Unit"), "Distance");

    // The order matters: the key at each position is compared with the header of the section of
    // that number.
    const std::vector<std::string> keys = {"KV Lumora Enterprise",
                                           "KV Public Print Locations",
                                           "KV Access Control",
                                           "Linked accounts",
                                           "Distance Unit",
                                           "Printing Settings",
                                           "Help"};
    TempDir resources("settings-texts");
    {
        // The inner block closes the stream, so the file is completely written before the shared
        // table loads it.
        std::ofstream table(resources.path() / "Localizable.json");
        table << "{";
        for (std::size_t i = 0; i < keys.size(); ++i)
            table << (i ? "," : "") << '"' << keys[i] << "\":\"<" << keys[i] << ">\"";
        table << "}";
    }
    auto& table = platform::LocalizationTable::shared();
    ASSERT_TRUE(table.loadFromFile(resources.path() / "Localizable.json"));
    // A failed ASSERT leaves the test early, so the shared table is restored by a destructor. It
    // is declared after the temporary directory and therefore runs before that directory goes.
    struct Restore {
        ~Restore() { platform::LocalizationTable::shared().reload(); }
    } restore;

    settings = openSettings();
    auto view = settings->moreTableView();
    ASSERT_EQ(view->numberOfSections(), keys.size());
    for (std::size_t section = 0; section < keys.size(); ++section) {
        SCOPED_TRACE(keys[section]);
        auto header = view->delegate()->tableViewViewForHeaderInSection(*view, section);
        ASSERT_TRUE(header);
        ASSERT_EQ(header->subviews().size(), 1u);
        auto label = std::dynamic_pointer_cast<platform::Label>(header->subviews().front());
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), "<" + keys[section] + ">");
    }
}

// The sign-out runs in the background. The notice goes and the wait box comes at once, while the
// switch and the collapsed row are checked only after the box has closed.
TEST_F(SettingsScreenTest, SwitchingEnterpriseOffSignsTheServerOut) {
    giveAccount("ENTERPRISE", "ann@example.com", true);
    storeSecurity("http", 1, true);
    settings = openSettings();
    ASSERT_TRUE(settings->warningIconEnterprise());
    ASSERT_EQ(ScreenInput::tap("Enterprise printing switch"), InputResult::Done);
    EXPECT_TRUE(settings->loadingView()->isShowing());
    EXPECT_EQ(settings->loadingView()->message(), text("notification31"));
    EXPECT_FALSE(settings->warningIconEnterprise());

    ASSERT_TRUE(waitFor([&] { return !settings->loadingView()->isShowing(); }));
    EXPECT_FALSE(alert()) << alertTitle();
    EXPECT_FALSE(rowSwitch(0, 0)->isOn());
    EXPECT_EQ(height(0, 1), 0.0);
}

TEST_F(SettingsScreenTest, AccessControlFromTheSettingsLeadsBackToThemNotIntoTheFirstStart) {
    // A cloud service is on, with an account the service knows.
    giveAccount("PPL", "ann@example.com", true);
    {
        // The simulator's state is shared, so it is changed under its mutex, and the block
        // releases the lock before the screen is opened. The tag has to equal the one giveAccount
        // builds, "tag-" plus the type.
        std::lock_guard lock(sim.state().mutex);
        SimAccount known;
        known.email = "ann@example.com";
        known.userTag = "tag-PPL";
        known.activated = true;
        sim.state().accountsByTag[known.userTag] = known;
    }
    settings = openSettings();
    ASSERT_EQ(ScreenInput::tap("Access control switch"), InputResult::Done);
    step(0.6);
    auto auth = shell->authNavControl();
    ASSERT_TRUE(auth->presentingViewController());
    ASSERT_EQ(topClass(), "KVACAuthorizationViewController");
    EXPECT_TRUE(app().topViewController()->navigationItem().hidesBackButton);

    // Back leaves the flow for the settings, not for the terms beneath.
    ASSERT_EQ(ScreenInput::tap("Back"), InputResult::Done) << screenText();
    step(0.6);
    EXPECT_FALSE(auth->presentingViewController());
    EXPECT_EQ(topClass(), "MoreViewController");
}

TEST_F(SettingsScreenTest, FailedSignOutIsShownToTheUser) {
    settings = openSettings();
    auto failed = std::make_shared<DirectoryDisableArguments>();
    failed->setStatus(DirectoryDisableStatus::Failed);
    // As a sign-out task posts it, from its worker thread through the facade.
    std::thread worker([&] {
        shell->service().executeDelegate(&KVLumoraServiceProtocol::directoryDisableStatusChange, failed);
    });
    // Joined before the loop turns, so the status has certainly been handed over when the step
    // delivers it to the screen.
    worker.join();
    step(0.1);
    ASSERT_TRUE(alertTitled(text("Warning")));
    EXPECT_EQ(alert()->message(), text("hint170"));
}

TEST_F(SettingsScreenTest, ObservationsEndWithTheScreen) {
    settings = openSettings();
    std::weak_ptr<MoreViewController> first = settings;
    // The fixture's own reference is dropped first, since the weak pointer could not expire while
    // it was held.
    settings.reset();
    shell->navControl()->popToRootViewControllerAnimated(false);
    settings = openSettings();  // a new screen replaces the old one
    ASSERT_TRUE(first.expired());

    // The wait box serves as the probe: it is shown here, and its closing proves that the new
    // screen heard the notifications.
    settings->loadingView()->show();
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name :
         {MoreViewController::kBoxDidLoginNotification, MoreViewController::kBoxDidFailNotification,
          MoreViewController::kBoxRefreshFailedNotification,
          platform::Application::didBecomeActiveNotification}) {
        center.postNotificationName(name);
    }
    step(0.1);
    // Heard by the screen on display, and by it only.
    EXPECT_FALSE(settings->loadingView()->isShowing());
}

// Box switched on where its sign-in cannot show: a build without Box says
// so; a screen that refuses the sign-in's sheet (it shows another) tells
// nothing, and its switch shows Box off again.
TEST_F(SettingsScreenTest, ABoxSignInThatCannotShowTellsOnlyOfABuildWithoutBox) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // Sets or removes both Box keys together and then has the manager read them again, since it is
    // shared and already exists.
    const auto setUpBox = [&](bool on) {
        for (const char* key : {CloudStorageSettings::kBoxClientId, CloudStorageSettings::kBoxClientSecret}) {
            if (on) {
                defaults.setString(key, std::string(key) + "-of-the-test");
            } else {
                defaults.removeObjectForKey(key);
            }
        }
        // No token: nothing is renewed, no request leaves.
        KeychainAppService::setBoxToken(std::nullopt);
        BoxManager::sharedManager().reloadSettings();
    };
    // The defaults and the manager outlast the test, so Box is unset by a destructor even when an
    // ASSERT ends the test early.
    struct Restore {
        std::function<void()> undo;
        ~Restore() { undo(); }
    } restore{[&] { setUpBox(false); }};
    const auto told = [] {
        for (const auto& banner : NotificationView::visibleBanners()) {
            const auto label = banner->notificationLabel();
            if (label && label->text() == text("hint172")) return true;
        }
        return false;
    };
    settings = openSettings();
    const struct {
        const char* name;
        bool boxSetUp;
        bool tells;
    } cases[] = {
        {"Box not set up", false, true},
        {"the sign-in's sheet refused", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setUpBox(c.boxSetUp);
        ASSERT_EQ(BoxManager::sharedManager().isStarted(), c.boxSetUp);
        auto other = std::make_shared<platform::ViewController>();
        // With another screen already presented on the settings, the sign-in's sheet has no place
        // to go.
        ASSERT_TRUE(settings->presentViewController(other, false));
        auto box = rowSwitch(3, 1);
        ASSERT_FALSE(box->isOn());
        // The switch is tapped directly, because the other screen covers the settings.
        ASSERT_TRUE(box->handleTap());
        step(0.1);
        EXPECT_EQ(told(), c.tells);
        EXPECT_FALSE(rowSwitch(3, 1)->isOn());
        EXPECT_EQ(settings->presentedViewController(), other);
        settings->dismissViewController(false);
        // Waits until the banner of the first case has timed out; otherwise the second case, which
        // expects none, would find it.
        step(NotificationView::kTimerSeconds + 1);
    }
}

TEST_F(SettingsScreenTest, HelpRowsWorkWithAndWithoutAMailAccount) {
    settings = openSettings();
    // No mail account is set up at this point, so the support row must present nothing and must
    // also release its selection flag.
    ASSERT_EQ(ScreenInput::selectRow(IndexPath{6, 0}), InputResult::Done);
    EXPECT_FALSE(settings->presentedViewController());
    EXPECT_FALSE(settings->didSelectRow());  // later taps still count

    platform::MailComposeViewController::setCanSendMail(true);
    ASSERT_EQ(ScreenInput::selectRow(IndexPath{6, 0}), InputResult::Done);
    auto composer = std::dynamic_pointer_cast<platform::MailComposeViewController>(
        shell->navControl()->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->message().toRecipients,
              std::vector<std::string>{MoreViewController::kSupportAddress});
    EXPECT_EQ(composer->message().subject, text("iPhone application support"));
    EXPECT_EQ(composer->message().body.rfind(text("Application version") + ": ", 0), 0u)
        << composer->message().body;
    EXPECT_NE(composer->message().body.find("\n " + text("Locale") + ": "), std::string::npos);
    composer->userFinish(platform::MailComposeResult::Cancelled);
    step(0.6);
    EXPECT_FALSE(shell->navControl()->presentedViewController());

    // A double tap on About opens it once.
    auto table = settings->moreTableView();
    // Both selections go straight to the delegate with no turn of the loop between them, so the
    // second arrives while the first is still being handled.
    table->delegate()->tableViewDidSelectRowAtIndexPath(*table, IndexPath{6, 1});
    table->delegate()->tableViewDidSelectRowAtIndexPath(*table, IndexPath{6, 1});
    EXPECT_EQ(topClass(), "AboutViewController");
    // The dashboard, the settings and one About screen make 3; a second About would make 4.
    EXPECT_EQ(shell->navControl()->viewControllers().size(), 3u);
}

}  // namespace
}  // namespace lumora::test
