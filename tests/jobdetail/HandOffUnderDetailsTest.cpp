// What a content source's work comes to when a job's notification opens
// the job's details while it runs: photos (the conversion), Box and Dropbox
// (downloads), the web page and the clipboard's page (rendering), the mail
// message's parts and a part's preview (downloads). One rule for every
// source: on a phone the printer selection (or the preview) never lands
// over the details, one job's details replacing another's does not count
// as the person coming back, and back on the source the person meets it;
// a source that has gone (home on a phone, the notification's own home on a
// tablet) hands nothing on, removes its job folders and says so in the log.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Destinations/SelectPrinter/SelectPrinterViewController.h"
#include "Email/Message/EmailPluginPreviewViewController.h"
#include "Jobs/Detail/JobHistoryDetailViewController.h"
#include "tests/jobdetail/SourceWorkFixture.h"
#include "tests/photosource/ConversionGate.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::ScreenInput;

enum class Source { Photos, Box, Dropbox, Web, Clipboard, MailParts, MailPreview };
// What comes between the work's start and the person's return.
enum class Road {
    // A job's notification while the work runs; back from the details.
    OneNotification,
    // The work ends under one job's details, a second notification
    // replaces them; back from those.
    TwoNotifications,
    // A notification, then home from the details before the work ends.
    HomeFirst,
    // The work ends under the details, then home from them.
    HomeAfterItsEnd,
};

const char* nameOf(Source source) {
    switch (source) {
        case Source::Photos:
            return "Photos";
        case Source::Box:
            return "Box";
        case Source::Dropbox:
            return "Dropbox";
        case Source::Web:
            return "Web";
        case Source::Clipboard:
            return "Clipboard";
        case Source::MailParts:
            return "MailParts";
        case Source::MailPreview:
            return "MailPreview";
    }
    return "?";
}
const char* nameOf(Road road) {
    switch (road) {
        case Road::OneNotification:
            return "OneNotification";
        case Road::TwoNotifications:
            return "TwoNotifications";
        case Road::HomeFirst:
            return "HomeFirst";
        case Road::HomeAfterItsEnd:
            return "HomeAfterItsEnd";
    }
    return "?";
}

struct HandOffRow {
    Source source;
    Road road;
    const char* profile;
};

// A source's work under way, as the case drives it.
struct Work {
    std::weak_ptr<PluginViewController> screen;
    // Lets work the source's peer holds go on.
    std::function<void()> release;
    // The work's end step has run on the main thread (or its screen went).
    std::function<bool()> ended;
    // The screen it ends in for the person, and the print entry's source
    // ("" when it ends in a preview).
    std::string leadsTo;
    std::string handedAs;
};

class HandOffUnderDetailsTest : public SourceWorkTest, public ::testing::WithParamInterface<HandOffRow> {
protected:
    void TearDown() override {
        gate_.reset();
        SourceWorkTest::TearDown();
    }

    // Opens the row's source on its profile and starts its work: held by
    // the source's peer where it has one; else, as for the renderings and
    // the mail, what follows within the same turn of the main loop comes
    // before the work's end can land.
    std::optional<Work> start(Source source, const std::string& profile) {
        // Public printing on, for the printer selection to search.
        activatePublic(true);
        switch (source) {
            case Source::Photos: {
                auto grid = photosChosen(profile, 2);
                if (!grid) return std::nullopt;
                gate_.emplace(1);
                foldersBefore_ = jobFolders();
                auto next = grid->navigationItem().rightBarButtonItem;
                if (!next || !next->tap()) return std::nullopt;
                EXPECT_EQ(ScreenInput::chooseSheetButton(platform::localizedString("High")),
                          InputResult::Done);
                if (!until([&] { return gate_->held(); })) return std::nullopt;
                std::weak_ptr<PhotoSourceScreen> weak = grid;
                return Work{grid, [this] { gate_->release(); },
                            [weak] {
                                auto screen = weak.lock();
                                return !screen || !screen->isConverting();
                            },
                            "SelectPrinterViewController", "PICTURESAPP"};
            }
            case Source::Box: {
                auto box = boxSignedIn(profile);
                if (!box) return std::nullopt;
                EXPECT_EQ(ScreenInput::tap("Welcome.pdf"), InputResult::Done);
                foldersBefore_ = jobFolders();
                box_.scriptFault("/dl/", {.stall = true});
                box->printerButton();
                if (!box_.waitForRequestTo("/dl/", 1, std::chrono::seconds(60))) return std::nullopt;
                std::weak_ptr<BoxPluginViewController> weak = box;
                return Work{box, [this] { box_.releaseStalls(); },
                            [weak] {
                                auto screen = weak.lock();
                                return (!screen || !screen->currentDownloadingFile()) &&
                                       platform::BoxClient::runningCount() == 0;
                            },
                            "SelectPrinterViewController", "BOX"};
            }
            case Source::Dropbox: {
                auto dropbox = dropboxSignedIn(profile);
                if (!dropbox) return std::nullopt;
                EXPECT_EQ(ScreenInput::tap("Welcome.pdf"), InputResult::Done);
                foldersBefore_ = jobFolders();
                dropbox_.scriptFault("/2/files/download", {.stall = true});
                dropbox->printerButton();
                if (!dropbox_.waitForRequestTo("/2/files/download", 1, std::chrono::seconds(60)))
                    return std::nullopt;
                std::weak_ptr<DropboxPluginViewController> weak = dropbox;
                return Work{dropbox, [this] { dropbox_.releaseStalls(); },
                            [this, weak] {
                                auto screen = weak.lock();
                                return (!screen || !screen->loadingPrint()) &&
                                       shell->dropboxManager()->restClient().runningCount() == 0;
                            },
                            "SelectPrinterViewController", "DROPBOX"};
            }
            case Source::Web: {
                auto web = webPageLoaded(profile);
                if (!web) return std::nullopt;
                foldersBefore_ = jobFolders();
                web->edit();
                return rendering(
                    web, [web] { return web->renderPDF(); }, "BROWSER");
            }
            case Source::Clipboard: {
                auto clipboard = pageCopied(profile);
                if (!clipboard) return std::nullopt;
                foldersBefore_ = jobFolders();
                clipboard->selectPrinter();
                return rendering(
                    clipboard, [clipboard] { return clipboard->renderPDF(); }, "CLIPBOARD");
            }
            case Source::MailParts:
            case Source::MailPreview: {
                auto parts = mailPartsOpen(profile);
                if (!parts) return std::nullopt;
                auto& table = *parts->partsTableView();
                foldersBefore_ = jobFolders();
                if (source == Source::MailParts) {
                    for (std::size_t row = 0; row < parts->rows().size(); ++row)
                        if (!parts->rows()[row].selected)
                            parts->tableViewDidSelectRowAtIndexPath(table,
                                                                    platform::IndexPath::forRow(row, 0));
                    parts->selectPrinter();
                } else {
                    parts->tableViewAccessoryButtonTappedForRowWithIndexPath(
                        table, platform::IndexPath::forRow(1, 0));
                }
                std::weak_ptr<EmailPluginMessagePartsViewController> weak = parts;
                return Work{parts, [] {},
                            [weak] {
                                auto screen = weak.lock();
                                return !screen || (!screen->isLoading() &&
                                                   !screen->fetchState()->threadUpAndRunning.load());
                            },
                            source == Source::MailParts ? "SelectPrinterViewController"
                                                        : EmailPluginPreviewViewController::kInterfaceName,
                            source == Source::MailParts ? "EMAILAPP" : ""};
            }
        }
        return std::nullopt;
    }
    // A page's rendering under way on its screen's renderer.
    template <class Screen>
    static Work rendering(const std::shared_ptr<Screen>& screen,
                          std::function<std::shared_ptr<RenderPDF>()> renderer, const std::string& source) {
        std::weak_ptr<Screen> weak = screen;
        return Work{screen, [] {},
                    [weak] {
                        auto alive = weak.lock();
                        return !alive || !alive->renderPDF() || !alive->renderPDF()->isRunning();
                    },
                    "SelectPrinterViewController", source};
    }

    // The work goes on to its end (and whatever its threads still had in
    // hand), the clock still while the browser or a peer answers.
    void workEnds(Work& work) {
        work.release();
        ASSERT_TRUE(pumpUntil(work.ended, std::chrono::seconds(90))) << "the work never ended";
        ASSERT_TRUE(BackgroundAction::waitForWorkInFlight(platform::seconds(90)));
        step(1);
    }
    // The details of `jobId` are what the person sees, and nothing of the
    // source was handed on or opened over them.
    void detailsOnTop(const std::string& jobId, const Work& work) {
        auto top = std::dynamic_pointer_cast<JobHistoryDetailViewController>(app().topViewController());
        ASSERT_TRUE(top) << topClass();
        EXPECT_EQ(top->shownJob()->JobId(), jobId);
        EXPECT_TRUE(handedFrom_.empty()) << "handed to printing over the details";
        for (const auto& name : mainStack()) EXPECT_NE(name, work.leadsTo) << "on the stack over the source";
    }
    // Back from the details, the person meets what the work came to.
    void backLeadsOn(const Work& work) {
        ASSERT_EQ(ScreenInput::tapBarButton(shell->navControl()->leftBarItem()), InputResult::Done);
        ASSERT_TRUE(until([&] { return topClass() == work.leadsTo; })) << topClass();
        if (work.handedAs.empty()) {
            EXPECT_TRUE(handedFrom_.empty());
        } else {
            EXPECT_EQ(handedFrom_, std::vector<std::string>{work.handedAs});
        }
    }
    // Nothing handed on, no job folder of the work left, and the log says
    // why.
    void handsNothingOn(const Work& work) {
        EXPECT_TRUE(handedFrom_.empty()) << "a source that went handed on";
        EXPECT_TRUE(work.screen.expired() || !AppAdditions::isStillOnItsStack(*work.screen.lock()));
        ASSERT_TRUE(pumpUntil([&] { return jobFolders() == foldersBefore_; }, std::chrono::seconds(30)))
            << jobFolders().size() - foldersBefore_.size() << " job folder(s) left";
        EXPECT_TRUE(logged("has gone") || logged("screen went")) << "the log says nothing";
    }
    // Home from the details on top.
    void homeFromTheDetails() {
        ASSERT_EQ(ScreenInput::tapBarButton(shell->navControl()->rightBarItem()), InputResult::Done);
        ASSERT_EQ(mainTop(), "DashBoardViewController");
    }

    void walk(Road road, Work& work) {
        const bool tablet = AppAdditions::isTablet();
        notify("N-1");
        if (tablet) {
            // The notification took the source home with it.
            workEnds(work);
            if (HasFatalFailure()) return;
            detailsOnTop("N-1", work);
            EXPECT_EQ(mainTop(), "DashBoardViewController");
            handsNothingOn(work);
            return;
        }
        if (road == Road::HomeFirst) {
            homeFromTheDetails();
            workEnds(work);
            if (HasFatalFailure()) return;
            EXPECT_EQ(topClass(), "DashBoardViewController");
            handsNothingOn(work);
            return;
        }
        workEnds(work);
        if (HasFatalFailure()) return;
        // The person reads the details longer than a banner stays.
        step(6);
        detailsOnTop("N-1", work);
        if (road == Road::HomeAfterItsEnd) {
            homeFromTheDetails();
            step(1);
            handsNothingOn(work);
            return;
        }
        if (road == Road::TwoNotifications) {
            notify("N-2");
            step(2);
            detailsOnTop("N-2", work);
        }
        backLeadsOn(work);
    }

    std::optional<ConversionGate> gate_;
    std::set<std::string> foldersBefore_;
};

TEST_P(HandOffUnderDetailsTest, TheSourcesWorkReachesThePersonOnlyOnItsScreen) {
    const auto& row = GetParam();
    if ((row.source == Source::MailParts || row.source == Source::MailPreview) &&
        !PrivateMailbox::available())
        GTEST_SKIP() << "dovecot is not installed";
    auto work = start(row.source, row.profile);
    ASSERT_TRUE(work) << "the source's work did not start; on " << topClass();
    walk(row.road, *work);
}

std::vector<HandOffRow> rows() {
    std::vector<HandOffRow> all;
    for (auto source : {Source::Photos, Source::Box, Source::Dropbox, Source::Web, Source::Clipboard,
                        Source::MailParts, Source::MailPreview}) {
        for (auto road :
             {Road::OneNotification, Road::TwoNotifications, Road::HomeFirst, Road::HomeAfterItsEnd}) {
            // The renderings' wait box takes every tap until the page is
            // rendered: nobody goes home before.
            const bool boxed = source == Source::Web || source == Source::Clipboard;
            if (!(boxed && road == Road::HomeFirst)) all.push_back({source, road, "phone480"});
        }
        // A tablet's notification goes home: every road is the same one.
        all.push_back({source, Road::OneNotification, "tablet"});
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Sources, HandOffUnderDetailsTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<HandOffRow>& row) {
                             return std::string(nameOf(row.param.source)) + "_" +
                                    (std::string(row.param.profile) == "tablet"
                                         ? std::string("Tablet")
                                         : std::string("Phone") + nameOf(row.param.road));
                         });

}  // namespace
}  // namespace lumora::test
