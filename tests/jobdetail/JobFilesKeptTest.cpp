// A job still needs its files until the service has them: a job whose
// upload failed keeps them for its retry. A source hands the same file on
// again (a cloud browser from its screen's cache, the mail from the
// message's and the part's folders), and that later hand-off, dropped as its
// screen goes under a job's details, leaves the earlier job's files where
// they are: the retry uploads them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "App/Kit/Screens/ServiceAccess.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/Tasks/Jobs/PrintArguments.h"
#include "Simulator/NextJobControls.h"
#include "tests/jobdetail/SourceWorkFixture.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::ScreenInput;

enum class KeptSource { Dropbox, Box, Mail };

const char* keptSourceName(KeptSource source) {
    constexpr const char* kNames[] = {"Dropbox", "Box", "Mail"};
    return kNames[static_cast<int>(source)];
}

class JobFilesKeptTest : public SourceWorkTest, public ::testing::WithParamInterface<KeptSource> {
protected:
    void SetUp() override {
        SourceWorkTest::SetUp();
        if (HasFatalFailure()) return;
        // What each hand-off gave, in order (the fixture's watcher keeps
        // only the sources).
        AppAdditions::setPrintEntryWatcher(
            [this](const std::vector<std::shared_ptr<PrintableContent>>& items, const std::string& source) {
                handedFrom_.push_back(source);
                handed_.push_back(items);
            });
    }

    // The source open on a phone with its first file handed to printing:
    // the printer selection over it.
    std::shared_ptr<PluginViewController> firstHandOff(KeptSource source) {
        const auto profile = "phone480";
        std::shared_ptr<PluginViewController> screen;
        // A cloud browser's first file, chosen and handed on.
        const auto chosen = [](const auto& browser) -> std::shared_ptr<PluginViewController> {
            if (!browser) return nullptr;
            EXPECT_EQ(ScreenInput::tap("Welcome.pdf"), InputResult::Done);
            browser->printerButton();
            return browser;
        };
        switch (source) {
            case KeptSource::Dropbox:
                screen = chosen(dropboxSignedIn(profile));
                break;
            case KeptSource::Box:
                screen = chosen(boxSignedIn(profile));
                break;
            case KeptSource::Mail: {
                auto parts = mailPartsOpen(profile);
                if (!parts) return nullptr;
                auto& table = *parts->partsTableView();
                for (std::size_t row = 0; row < parts->rows().size(); ++row)
                    if (!parts->rows()[row].selected)
                        parts->tableViewDidSelectRowAtIndexPath(table, platform::IndexPath::forRow(row, 0));
                parts->selectPrinter();
                screen = parts;
                break;
            }
        }
        if (!screen) return nullptr;
        if (!pumpUntil([&] { return !handed_.empty(); }, std::chrono::seconds(60))) return nullptr;
        if (!until([&] { return mainTop() == "SelectPrinterViewController"; })) return nullptr;
        return screen;
    }

    // A job of the items to the sample partner whose uploads the service
    // cuts off: created, its files never received. Answers the stored job.
    std::shared_ptr<JobInfo> jobWhoseUploadFails(
        const std::vector<std::shared_ptr<PrintableContent>>& items) {
        sim::answerNextJobUploads(sim.state(), sim::SimUploadMode::Drop);
        auto directory =
            DataAccessHelper::getDirectoryWithIdAndTypeOnContext(kSamplePartnerId, "PARTNER", mainContext());
        if (!directory) return nullptr;
        auto arguments = std::make_shared<PrintArguments>();
        arguments->setDirectory(directory);
        std::vector<std::shared_ptr<PrintableContentBase>> files(items.begin(), items.end());
        arguments->setFiles(std::move(files));
        appService().printToService(arguments);
        if (!printsEnded()) return nullptr;
        return jobNaming(items.front()->url());
    }
    bool printsEnded() {
        return until([] { return appService().jobPrintQueue().operationCount() == 0; });
    }
    // The stored job one of whose files is `file`, read afresh.
    std::shared_ptr<JobInfo> jobNaming(const std::filesystem::path& file) {
        contexts_.push_back(DataModelService::sharedDataModelService().newPrivateContext());
        for (const auto& job : DataAccessHelper::getJobHistoryOnContext(contexts_.back()))
            for (const auto& row : job->Files())
                if (row->Url() == file.string()) return job;
        return nullptr;
    }
    // The simulated service's files of the job, each with whether it came.
    std::vector<std::pair<std::string, bool>> receivedFiles(const std::string& jobId) {
        std::lock_guard lock(sim.state().mutex);
        std::vector<std::pair<std::string, bool>> files;
        for (const auto& file : sim.state().print.jobs.at(jobId).files)
            files.emplace_back(file.name, file.received);
        return files;
    }

    // Home from the details on top.
    void homeFromTheDetails() {
        ASSERT_EQ(ScreenInput::tapBarButton(shell->navControl()->rightBarItem()), InputResult::Done);
        ASSERT_EQ(mainTop(), "DashBoardViewController");
    }

    // The same file handed on again from the source, and dropped: the
    // screen goes under a job's details before (the mail) or after (the
    // cloud browsers) its work ends.
    void secondHandOffDropped(KeptSource source, const std::shared_ptr<PluginViewController>& screen) {
        shell->navControl()->popViewControllerAnimated(false);
        step(0.6);
        ASSERT_EQ(shell->navControl()->topViewController(), screen) << mainTop();
        const auto handOffs = handed_.size();
        if (source == KeptSource::Mail) {
            auto parts = std::dynamic_pointer_cast<EmailPluginMessagePartsViewController>(screen);
            parts->selectPrinter();
            notify("N-1");
            homeFromTheDetails();
            if (HasFatalFailure()) return;
            ASSERT_TRUE(BackgroundAction::waitForWorkInFlight(platform::seconds(90)));
            step(1);
        } else {
            // The file from the screen's cache, and a second one whose
            // download the service holds until the details cover the screen.
            EXPECT_EQ(ScreenInput::tap("Notes.txt"), InputResult::Done);
            if (source == KeptSource::Dropbox) {
                dropbox_.scriptFault("/2/files/download", {.stall = true});
                std::dynamic_pointer_cast<DropboxPluginViewController>(screen)->printerButton();
                ASSERT_TRUE(dropbox_.waitForRequestTo("/2/files/download", 2, std::chrono::seconds(60)));
            } else {
                box_.scriptFault("/dl/", {.stall = true});
                std::dynamic_pointer_cast<BoxPluginViewController>(screen)->printerButton();
                ASSERT_TRUE(box_.waitForRequestTo("/dl/", 2, std::chrono::seconds(60)));
            }
            notify("N-1");
            dropbox_.releaseStalls();
            box_.releaseStalls();
            std::weak_ptr<PluginViewController> weak = screen;
            ASSERT_TRUE(until([&] {
                auto dropbox = std::dynamic_pointer_cast<DropboxPluginViewController>(weak.lock());
                auto box = std::dynamic_pointer_cast<BoxPluginViewController>(weak.lock());
                return dropbox ? !dropbox->loadingPrint() : box ? !box->currentDownloadingFile() : true;
            }));
            step(1);
            homeFromTheDetails();
            if (HasFatalFailure()) return;
            step(1);
        }
        EXPECT_EQ(handed_.size(), handOffs) << "nothing of the second hand-off reaches printing";
    }

    std::vector<std::vector<std::shared_ptr<PrintableContent>>> handed_;
    std::vector<ContextPtr> contexts_;
};

TEST_P(JobFilesKeptTest, AJobsFilesOutliveADroppedHandOffOfTheSameFileAndItsRetryUploadsThem) {
    const KeptSource source = GetParam();
    if (source == KeptSource::Mail && !PrivateMailbox::available())
        GTEST_SKIP() << "dovecot is not installed";
    activateAndSync();
    auto screen = firstHandOff(source);
    ASSERT_TRUE(screen) << "no hand-off; on " << topClass();
    const auto items = handed_.front();
    ASSERT_FALSE(items.empty());

    auto job = jobWhoseUploadFails(items);
    ASSERT_TRUE(job) << "no stored job names the handed files";
    const auto jobId = job->JobId().value_or("");
    for (const auto& [name, received] : receivedFiles(jobId)) EXPECT_FALSE(received) << name;
    for (const auto& item : items) ASSERT_TRUE(std::filesystem::exists(item->url())) << item->url();

    secondHandOffDropped(source, screen);
    if (HasFatalFailure()) return;
    // The screen goes with its last holder.
    screen.reset();
    step(0.1);
    EXPECT_TRUE(logged("has gone")) << "the log says nothing";
    for (const auto& item : items) EXPECT_TRUE(std::filesystem::exists(item->url())) << item->url();

    appService().retryPrintJob(job);
    ASSERT_TRUE(printsEnded());
    for (const auto& [name, received] : receivedFiles(jobId)) EXPECT_TRUE(received) << name;
}

INSTANTIATE_TEST_SUITE_P(Sources, JobFilesKeptTest,
                         ::testing::Values(KeptSource::Dropbox, KeptSource::Box, KeptSource::Mail),
                         [](const ::testing::TestParamInfo<KeptSource>& source) {
                             return keptSourceName(source.param);
                         });

}  // namespace
}  // namespace lumora::test
