// Print on the details screen: the connection gate, the directory's terms,
// the request the simulated service receives, and what the job's first
// notification does to the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Threads/ListenerEvents.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "Destinations/JobOptions/JobSetupView.h"
#include "Platform/UI/Render/Renderer.h"
#include "Services/DataModel/Disclaimer.h"
#include "Simulator/PrintState.h"
#include "tests/servicedetails/ServiceDetailsFixture.h"

namespace lumora::test {

using namespace lumora::sim;
namespace {

class SubmissionTest : public ServiceDetailsTest {
protected:
    void TearDown() override {
        platform::Reachability::setSimulatedStatus(platform::Reachability::NetworkStatus::ReachableViaWiFi);
        ServiceDetailsTest::TearDown();
    }

    // The simulated partner's details, chosen on the printer selection the
    // print entry opened: its directory as the service synchronised it,
    // with two disclaimers shown "once".
    std::shared_ptr<ServiceDetailsViewController> openPartner(
        std::vector<std::shared_ptr<PrintableContent>> items, const std::string& profile = "phone568") {
        activateAndSync();
        open(profile, std::move(items));
        if (!searchesSettled()) return nullptr;
        screen_->directoryGridDidSelectDirectoryOfType(kSamplePartnerId, "PARTNER");
        step(1);
        // On a phone pushed on the main stack; on a tablet in the printing's
        // sheet.
        return std::dynamic_pointer_cast<ServiceDetailsViewController>(
            platform::Application::sharedApplication().topViewController());
    }

    std::vector<SimPrintJob> simulatedJobs() {
        std::lock_guard lock(sim.state().mutex);
        std::vector<SimPrintJob> jobs;
        for (const auto& [id, job] : sim.state().print.jobs) jobs.push_back(job);
        return jobs;
    }

    std::string topName() const { return shell->navControl()->topViewController()->className(); }

    static void rememberOptions(int duplex, int color, int mediaSize) {
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setInteger("duplex", duplex);
        defaults.setInteger("color", color);
        defaults.setInteger("mediasize", mediaSize);
    }
    static std::vector<std::int64_t> rememberedOptions() {
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        return {defaults.integerForKey("duplex"), defaults.integerForKey("color"),
                defaults.integerForKey("mediasize")};
    }

    // A stored directory with disclaimers agreed as given (nothing: never
    // answered) and a display rule.
    std::shared_ptr<LMDirectory> directoryWithTerms(const std::string& id, const std::string& type,
                                                    std::optional<std::string> display,
                                                    const std::vector<std::optional<bool>>& agreed) {
        auto directory = storeDirectory({.id = id, .type = type});
        auto main = mainContext();
        directory->setDisclaimerDisplay(std::move(display));
        for (const auto& answer : agreed) {
            auto disclaimer = main->insertNew<Disclaimer>();
            disclaimer->setTitle("Terms " + std::to_string(directory->Disclaimers().size() + 1));
            disclaimer->setText(std::string("Agree to print."));
            disclaimer->setUserAgrees(answer);
            directory->addDisclaimersObject(disclaimer);
        }
        EXPECT_TRUE(main->save());
        return directory;
    }

    std::shared_ptr<ServiceDetailsViewController> directoryScreen(
        const std::shared_ptr<LMDirectory>& directory, std::vector<std::shared_ptr<PrintableContent>> items) {
        auto screen =
            ScreenCatalogue::shared().makeAs<ServiceDetailsViewController>("ServiceDetailsViewController");
        screen->setPendingDirectoryPrint(std::move(items), directory, nullptr);
        return screen;
    }

    std::shared_ptr<PrintableContent> mailRendition(const std::string& name, bool renderedByService) {
        const auto path = files_.path() / name;
        std::ofstream(path, std::ios::binary) << "<html></html>";
        return PrintableContent::contentWithDataAndTypeOfTypeFileNameUrlShouldRender(
            std::nullopt, PrintableContentType::EmailBody, name, path, renderedByService);
    }
};

TEST_F(SubmissionTest, TermsFirstThenTheJobThenTheJobList) {
    rememberOptions(2, 1, 2);
    platform::UserDefaults::standardUserDefaults().removeObjectForKey("jobConfirmation");
    auto details = openPartner({item("photo.jpg")});
    ASSERT_TRUE(details) << topClass();

    details->print();
    step(1);
    auto terms = details->termsView();
    ASSERT_TRUE(terms) << "the partner's disclaimers were never agreed";
    EXPECT_EQ(platform::Application::sharedApplication().topViewController(), terms);
    EXPECT_EQ(details->submittedRequest(), 0u) << "nothing is sent before the answer";

    terms->acceptClick();
    step(0.5);
    EXPECT_TRUE(simulatedJobs().empty()) << "one disclaimer of two agreed";
    terms->acceptClick();
    ASSERT_TRUE(until([&] { return topName() == "JobHistoryViewController"; })) << topName();

    const auto jobs = simulatedJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].directoryId, kSamplePartnerId);
    ASSERT_EQ(jobs[0].files.size(), 1u);
    EXPECT_EQ(jobs[0].createFields.count("settings"), 0u) << "no job options for a partner";
    EXPECT_EQ(jobs[0].createFields.at("source"), "PICTURESAPP");
    EXPECT_EQ(jobs[0].createFields.at("notifyemail"), "1") << "the first job asks for the mail";
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().boolForKey("jobConfirmation"));
    EXPECT_TRUE(bannerShows(platform::localizedString("notification20")));
    EXPECT_EQ(rememberedOptions(), (std::vector<std::int64_t>{2, 1, 2}))
        << "a partner job leaves the enterprise printer's remembered options alone";
}

TEST_F(SubmissionTest, DeniedTermsAndNoConnectionMakeNoJob) {
    auto details = openPartner({item("photo.jpg")});
    ASSERT_TRUE(details) << topClass();

    platform::Reachability::setSimulatedStatus(platform::Reachability::NetworkStatus::NotReachable);
    details->print();
    step(1);
    EXPECT_TRUE(bannerShows(platform::localizedString("notification9")));
    EXPECT_FALSE(details->termsView()) << "no connection: no terms";
    EXPECT_FALSE(details->jobActivityView() && details->jobActivityView()->isShowing()) << "and no wait box";

    platform::Reachability::setSimulatedStatus(platform::Reachability::NetworkStatus::ReachableViaWiFi);
    details->print();
    step(1);
    ASSERT_TRUE(details->termsView());
    details->termsView()->denyClick();
    step(1);
    EXPECT_EQ(platform::Application::sharedApplication().topViewController(), details);
    EXPECT_TRUE(bannerShows(platform::localizedString("notification19")));
    settleQueues();
    EXPECT_TRUE(simulatedJobs().empty());
    EXPECT_EQ(details->submittedRequest(), 0u);
}

TEST_F(SubmissionTest, WhenTheTermsShow) {
    launchOn("phone568");
    struct Case {
        const char* type;
        std::optional<std::string> display;
        std::vector<std::optional<bool>> agreed;
        bool shows;
    };
    const std::vector<Case> cases = {
        {"PARTNER", "ALWAYS", {true}, true},
        {"PARTNER", "always", {true, true}, true},
        {"PUBLIC", "Always", {true}, true},
        {"PARTNER", "once", {true, true}, false},
        {"PARTNER", "once", {true, std::nullopt}, true},
        {"PARTNER", "once", {false}, true},
        // No rule: asked until everything is agreed.
        {"PARTNER", std::nullopt, {true}, false},
        {"PARTNER", std::nullopt, {std::nullopt}, true},
        // Nothing to agree to: no empty sheet.
        {"PARTNER", "ALWAYS", {}, false},
        {"PARTNER", std::nullopt, {}, false},
        {"WIFI", "ALWAYS", {std::nullopt}, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const auto directory = directoryWithTerms("terms" + std::to_string(n++), c.type, c.display, c.agreed);
        auto screen = directoryScreen(directory, {item("a.jpg")});
        EXPECT_EQ(screen->shouldShowTerms(), c.shows)
            << c.type << " " << c.display.value_or("(none)") << " with " << c.agreed.size() << " disclaimers";
    }
}

// The terms sheet shows each disclaimer it is given: an absent one is left
// out under either rule, and a list of absent ones alone asks for nothing.
TEST_F(SubmissionTest, AnAbsentDisclaimerIsNeverAskedFor) {
    auto main = mainContext();
    const auto disclaimer = [&](const char* title, std::optional<bool> agreed) {
        auto made = main->insertNew<Disclaimer>();
        made->setTitle(std::string(title));
        made->setUserAgrees(agreed);
        return made;
    };
    const auto agreed = disclaimer("Agreed", true);
    const auto open = disclaimer("Open", std::nullopt);
    struct Case {
        std::optional<std::string> display;
        std::vector<std::shared_ptr<Disclaimer>> given;
        std::vector<std::string> asked;
    };
    const std::vector<Case> cases = {
        {"ALWAYS", {nullptr, agreed, nullptr, open}, {"Agreed", "Open"}},
        {"once", {nullptr, agreed, nullptr, open}, {"Open"}},
        {std::nullopt, {open, nullptr}, {"Open"}},
        {"always", {nullptr}, {}},
        {"once", {nullptr}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display.value_or("(no rule)") + " of " + std::to_string(c.given.size()));
        std::vector<std::string> asked;
        for (const auto& one : ServiceDetailsViewController::disclaimersToAccept(c.given, c.display)) {
            ASSERT_TRUE(one);
            asked.push_back(one->Title().value_or("?"));
        }
        EXPECT_EQ(asked, c.asked);
    }
}

// What Print offers after the answers given on an earlier sheet: the
// disclaimers still to agree to under the directory's rule, or, with none
// left, the job itself.
TEST_F(SubmissionTest, PrintOffersOnlyTheTermsStillToAgreeTo) {
    launchOn("phone568");
    // The titles on the sheet Print presents, "job" when the job went on
    // without one, "nothing" when neither happened.
    const auto printAndRead = [&](const std::shared_ptr<ServiceDetailsViewController>& screen) {
        const auto sheetBefore = screen->termsView();
        const auto waitBefore = screen->jobActivityView();
        screen->print();
        step(1);
        if (const auto terms = screen->termsView(); terms && terms != sheetBefore) {
            EXPECT_EQ(top(), terms);
            std::string titles;
            for (const auto& disclaimer : terms->disclaimersArray())
                titles += (titles.empty() ? "" : ", ") + disclaimer->Title().value_or("?");
            return titles;
        }
        if (screen->jobActivityView() == waitBefore) return std::string("nothing");
        // The stored directory is unknown to the service: the job fails.
        EXPECT_TRUE(until([&] { return !screen->jobActivityView()->isShowing(); }));
        return std::string("job");
    };
    struct Case {
        std::optional<std::string> display;
        std::vector<std::optional<bool>> agreed;
        const char* first;
        int accepts;  // then Deny unless every disclaimer shown was accepted
        const char* next;
    };
    const std::vector<Case> cases = {
        {"once", {std::nullopt, std::nullopt}, "Terms 1, Terms 2", 1, "Terms 2"},
        {"ONCE", {std::nullopt, false, std::nullopt}, "Terms 1, Terms 2, Terms 3", 2, "Terms 3"},
        {"once", {true, std::nullopt}, "Terms 2", 0, "Terms 2"},
        {"once", {true, std::nullopt}, "Terms 2", 1, "job"},
        {"once", {std::nullopt, std::nullopt}, "Terms 1, Terms 2", 2, "job"},
        {"once", {true, true}, "job", 0, "job"},
        // No rule: asked until everything is agreed.
        {std::nullopt, {false, std::nullopt}, "Terms 1, Terms 2", 1, "Terms 2"},
        {std::nullopt, {true}, "job", 0, "job"},
        // Every time, whatever was agreed before.
        {"ALWAYS", {true, true}, "Terms 1, Terms 2", 1, "Terms 1, Terms 2"},
        {"always", {std::nullopt, true}, "Terms 1, Terms 2", 2, "Terms 1, Terms 2"},
        {"Always", {std::nullopt}, "Terms 1", 0, "Terms 1"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display.value_or("(no rule)") + " case " + std::to_string(n));
        const auto directory =
            directoryWithTerms("answered" + std::to_string(n++), "PARTNER", c.display, c.agreed);
        auto screen = directoryScreen(directory, {item("a.jpg")});
        show(screen);
        EXPECT_EQ(printAndRead(screen), c.first);
        if (const auto terms = screen->termsView()) {
            const auto shown = terms->disclaimersArray().size();
            for (int i = 0; i < c.accepts; ++i) terms->acceptClick();
            if (static_cast<std::size_t>(c.accepts) < shown) terms->denyClick();
            step(1);
            if (static_cast<std::size_t>(c.accepts) == shown) {
                EXPECT_TRUE(until([&] { return !screen->jobActivityView()->isShowing(); }));
            }
        }
        EXPECT_EQ(printAndRead(screen), c.next);
        if (const auto terms = screen->termsView(); terms && top() == terms) terms->denyClick();
        step(1);
        dashboard()->navigationController()->popToRootViewControllerAnimated(false);
        step(0.5);
    }
}

TEST_F(SubmissionTest, AnEnterprisePrinterNeverShowsTermsAndWritesItsOptions) {
    // Not options the panel offers, so that a write shows.
    rememberOptions(9, 9, 9);
    auto directory = directoryWithTerms("corp", "ENTERPRISE", "ALWAYS", {std::nullopt});
    auto service = storeService(directory, {.name = "Office printer"});
    openService(service, {item("report.pdf")});
    ASSERT_TRUE(details_->jobSetupView());

    details_->print();
    EXPECT_FALSE(details_->termsView());
    const auto panel = details_->jobSetupView();
    EXPECT_NE(rememberedOptions(), (std::vector<std::int64_t>{9, 9, 9}));
    EXPECT_EQ(rememberedOptions(),
              (std::vector<std::int64_t>{static_cast<std::int64_t>(panel->duplex()),
                                         static_cast<std::int64_t>(panel->color()),
                                         static_cast<std::int64_t>(panel->mediaSize())}));
    // The stored printer is unknown to the service: the creation fails and
    // the screen says so.
    ASSERT_TRUE(until([&] { return bannerShows(platform::localizedString("notification21")); }));
    EXPECT_EQ(details_->submittedRequest(), 0u);
    EXPECT_FALSE(details_->jobActivityView()->isShowing());
    EXPECT_EQ(topName(), "ServiceDetailsViewController");
}

TEST_F(SubmissionTest, OnlyItsOwnJobMovesTheScreen) {
    auto directory = storeDirectory({.id = "plainPartner"});
    openDirectory(directory, {item("a.jpg")}, nullptr);
    const auto before = shell->navControl()->viewControllers().size();
    for (const auto status :
         {PrintJobNotificationStatus::JobCreated, PrintJobNotificationStatus::CreateFailed,
          PrintJobNotificationStatus::JobCancelled}) {
        PrintJobEvent event;
        event.status = status;
        event.jobId = "J-other";
        event.requestToken = 4242;
        details_->printJobChanged(event);
        event.requestToken = 0;
        details_->printJobChanged(event);
    }
    step(1);
    EXPECT_EQ(shell->navControl()->viewControllers().size(), before);
    EXPECT_FALSE(bannerShows(platform::localizedString("notification21")));
    EXPECT_FALSE(bannerShows(platform::localizedString("notification20")));
}

TEST_F(SubmissionTest, TheSelectionIsJudgedAgainAtSubmission) {
    auto directory = storeDirectory({.id = "mailPartner", .fileTypes = "jpg,html,mht,pdf"});
    openDirectory(directory,
                  {item("photo.jpg"), item("skipped.jpg"), item("no-longer.pdf"),
                   mailRendition("Email Message.html", true), mailRendition("Email Message.mht", false)},
                  nullptr);
    for (const auto& selection : details_->printContent()) {
        selection->selected = selection->printableContent->fileName() != "skipped.jpg";
    }
    // The service's next list says the directory takes no PDF any more.
    details_->currentDirectory()->Capabilities()->setFileTypesSupported(std::string("jpg,html,mht"));
    ASSERT_TRUE(mainContext()->save());

    const auto names = [](const std::vector<std::shared_ptr<PrintableContentBase>>& files) {
        std::vector<std::string> out;
        for (const auto& file : files) out.push_back(file->fileName());
        return out;
    };
    EXPECT_EQ(names(details_->filterCheckedPrintContent(true)),
              (std::vector<std::string>{"photo.jpg", "Email Message.html"}));
    EXPECT_EQ(names(details_->filterCheckedPrintContent(false)),
              (std::vector<std::string>{"photo.jpg", "Email Message.mht"}));

    // Nothing left: nothing is sent, and the user hears why.
    for (const auto& selection : details_->printContent())
        selection->selected = selection->printableContent->fileName() == "no-longer.pdf";
    details_->print();
    step(0.5);
    EXPECT_EQ(details_->submittedRequest(), 0u);
    EXPECT_TRUE(bannerShows(platform::localizedString("notification_no_printable_files")));
    EXPECT_FALSE(details_->jobActivityView() && details_->jobActivityView()->isShowing());
}

struct JobListRow {
    const char* profile;
    bool landscape;
};

class JobCreatedTest : public SubmissionTest, public ::testing::WithParamInterface<JobListRow> {
protected:
    void TearDown() override {
        // The job's print task goes on towards its ready state against this
        // test's service: it ends here, not in front of the next test's job.
        auto& facade = appService();
        facade.jobPrintQueue().cancelAllOperations();
        until([&] { return facade.jobPrintQueue().operationCount() == 0; });
        SubmissionTest::TearDown();
    }
};

// "Your print job was created." is drawn in front of the job list the person
// lands on after Print: pushed on a phone's stack, or on a tablet, either way
// up, in the sheet of its own the list opens in as the printing's sheet
// closes. Judged by what the window draws.
TEST_P(JobCreatedTest, TheNewsIsDrawnInFrontOfTheJobList) {
    const auto& row = GetParam();
    auto details = openPartner({item("photo.jpg")}, row.profile);
    ASSERT_TRUE(details) << topClass();
    if (row.landscape) {
        ASSERT_EQ(platform::ScreenInput::rotate(platform::DeviceOrientation::LandscapeLeft),
                  platform::InputResult::Done);
        step(1);
    }
    details->print();
    step(1);
    // The partner's two disclaimers first.
    for (int answered = 0; answered < 2; ++answered) {
        auto terms = details->termsView();
        ASSERT_TRUE(terms);
        terms->acceptClick();
        step(0.5);
    }
    ASSERT_TRUE(until([&] { return topClass() == "JobHistoryViewController"; })) << topClass();
    step(1);
    const std::string drawn = platform::Application::sharedApplication().describeScreen();
    EXPECT_NE(drawn.find(platform::localizedString("notification20")), std::string::npos) << drawn;
    // In front of the list, on the stack it stands in.
    auto jobs = platform::Application::sharedApplication().topViewController();
    ASSERT_TRUE(jobs && jobs->navigationController());
    std::shared_ptr<NotificationView> news;
    for (const auto& banner : NotificationView::visibleBanners())
        if (banner->notificationLabel()->text() == platform::localizedString("notification20")) news = banner;
    ASSERT_TRUE(news);
    const auto sheet = jobs->navigationController()->view();
    EXPECT_TRUE(news->view()->isDescendantOfView(sheet.get()));
    if (std::string(row.profile) != "tablet") return;

    // On a tablet the list stands in a sheet over the dimmed dashboard: as
    // the news slides away at the sheet's foot, nothing of it is drawn
    // outside the sheet. The picture while it leaves is compared, outside
    // the sheet's frame, with the same moment drawn without the banner.
    ASSERT_TRUE(until([&] { return !news->visible(); }));
    step(NotificationView::kSlideSeconds / 3);
    auto strip = news->view();
    ASSERT_TRUE(strip->superview()) << "still sliding away";
    auto& app = platform::Application::sharedApplication();
    const auto leaving = platform::renderScreenImage(app);
    strip->setHidden(true);
    const auto without = platform::renderScreenImage(app);
    strip->setHidden(false);
    ASSERT_TRUE(leaving && without);
    ASSERT_EQ(leaving->pixelWidth(), without->pixelWidth());
    const double scale = leaving->pixelWidth() / app.screenBounds().width();
    const platform::Rect frame = sheet->frame();
    ASSERT_LT(frame.maxY(), app.screenBounds().height()) << "the sheet leaves room below it";
    int outside = 0;
    for (int y = 0; y < leaving->pixelHeight(); ++y) {
        for (int x = 0; x < leaving->pixelWidth(); ++x) {
            const platform::Point at{(x + 0.5) / scale, (y + 0.5) / scale};
            if (frame.contains(at)) continue;
            const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(leaving->pixelWidth()) +
                            static_cast<std::size_t>(x)) *
                           4;
            for (std::size_t c = 0; c < 4; ++c) {
                if (leaving->rgba()[i + c] != without->rgba()[i + c]) {
                    ++outside;
                    break;
                }
            }
        }
    }
    EXPECT_EQ(outside, 0) << "pixels of the banner drawn outside the sheet";
}

INSTANTIATE_TEST_SUITE_P(Profiles, JobCreatedTest,
                         ::testing::Values(JobListRow{"phone568", false}, JobListRow{"tablet", false},
                                           JobListRow{"tablet", true}),
                         [](const ::testing::TestParamInfo<JobListRow>& row) {
                             return std::string(row.param.profile == std::string("phone568") ? "Phone"
                                                                                             : "Tablet") +
                                    (row.param.landscape ? "Landscape" : "");
                         });

}  // namespace
}  // namespace lumora::test
