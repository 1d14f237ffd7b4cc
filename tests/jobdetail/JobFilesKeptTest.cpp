// A job still needs its files until the service has them: a job whose
// upload failed keeps them for its retry. A source hands the same file on
// again (a cloud browser from its screen's cache, the mail from the
// message's and the part's folders), and that later hand-off, dropped as its
// screen goes under a job's details, leaves the earlier job's files where
// they are: the retry uploads them. When both hand-offs become jobs, the one
// file stays until the last job that names it has uploaded it, whichever
// job uploads or is cancelled first, and the cloud browser's cache then
// brings the file again for a later print.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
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

class JobFilesTest : public SourceWorkTest {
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
        auto job = printedJob(items, sim::SimUploadMode::Drop);
        return names(job, items.front()->url()) ? job : nullptr;
    }
    // A job of the items to the sample partner, its uploads answered the
    // given way, run to its end. Answers the stored job.
    std::shared_ptr<JobInfo> printedJob(const std::vector<std::shared_ptr<PrintableContent>>& items,
                                        sim::SimUploadMode uploads) {
        sim::answerNextJobUploads(sim.state(), uploads);
        const auto created = createdJobs();
        auto directory =
            DataAccessHelper::getDirectoryWithIdAndTypeOnContext(kSamplePartnerId, "PARTNER", mainContext());
        if (!directory) return nullptr;
        auto arguments = std::make_shared<PrintArguments>();
        arguments->setDirectory(directory);
        std::vector<std::shared_ptr<PrintableContentBase>> files(items.begin(), items.end());
        arguments->setFiles(std::move(files));
        appService().printToService(arguments);
        if (!printsEnded() || createdJobs() != created + 1) return nullptr;
        std::string jobId;
        {
            std::lock_guard lock(sim.state().mutex);
            jobId = "J" + std::to_string(sim.state().print.nextJobNumber - 1);
        }
        return storedJob(jobId);
    }
    std::size_t createdJobs() {
        std::lock_guard lock(sim.state().mutex);
        return sim.state().print.jobs.size();
    }
    // The stored job of that identifier, read afresh.
    std::shared_ptr<JobInfo> storedJob(const std::string& jobId) {
        contexts_.push_back(DataModelService::sharedDataModelService().newPrivateContext());
        for (const auto& job : DataAccessHelper::getJobHistoryOnContext(contexts_.back()))
            if (job->JobId() == jobId) return job;
        return nullptr;
    }
    bool printsEnded() {
        return until([] { return appService().jobPrintQueue().operationCount() == 0; });
    }
    // Whether the job's stored rows name `file`, read afresh.
    bool names(const std::shared_ptr<JobInfo>& job, const std::filesystem::path& file) {
        auto stored = job ? storedJob(job->JobId().value_or("")) : nullptr;
        if (!stored) return false;
        for (const auto& row : stored->Files())
            if (row->Url() == file.string()) return true;
        return false;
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

    std::vector<std::vector<std::shared_ptr<PrintableContent>>> handed_;
    std::vector<ContextPtr> contexts_;
};

class JobFilesKeptTest : public JobFilesTest, public ::testing::WithParamInterface<KeptSource> {
protected:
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

// How the two jobs that name one file let go of it: each retried in turn
// after its upload failed, or the second cancelled while its retry waits
// in the queue and then the first retried.
enum class SharedFileRoad { RetriedInTurn, SecondCancelled };

struct SharedFileCase {
    const char* name;
    KeptSource source;
    SharedFileRoad road;
};
void PrintTo(const SharedFileCase& row, std::ostream* out) {
    *out << row.name;
}

class SharedJobFileTest : public JobFilesTest, public ::testing::WithParamInterface<SharedFileCase> {
protected:
    // The chosen file handed on again from the source's screen under the
    // printer selection: from its cache, or brought again.
    void handedAgain(const std::shared_ptr<PluginViewController>& screen) {
        shell->navControl()->popViewControllerAnimated(false);
        step(0.6);
        ASSERT_EQ(shell->navControl()->topViewController(), screen) << mainTop();
        const auto handOffs = handed_.size();
        if (auto dropbox = std::dynamic_pointer_cast<DropboxPluginViewController>(screen))
            dropbox->printerButton();
        else if (auto box = std::dynamic_pointer_cast<BoxPluginViewController>(screen))
            box->printerButton();
        ASSERT_TRUE(pumpUntil([&] { return handed_.size() > handOffs; }, std::chrono::seconds(60)));
        ASSERT_TRUE(until([&] { return mainTop() == "SelectPrinterViewController"; })) << mainTop();
    }
    // The file's downloads the source's service has answered so far.
    std::size_t downloads(KeptSource source) {
        return source == KeptSource::Dropbox ? dropbox_.requestsTo("/2/files/download").size()
                                             : box_.requestsTo("/dl/").size();
    }
    bool uploaded(const std::string& jobId) {
        const auto files = receivedFiles(jobId);
        return !files.empty() &&
               std::all_of(files.begin(), files.end(), [](const auto& f) { return f.second; });
    }
    void retried(const std::string& jobId) {
        auto job = storedJob(jobId);
        ASSERT_TRUE(job) << jobId;
        appService().retryPrintJob(job);
        ASSERT_TRUE(printsEnded());
    }
    // The job's retry queued and cancelled before it starts, as from its
    // details while another job holds the queue.
    void cancelledWhileQueued(const std::string& jobId) {
        auto job = storedJob(jobId);
        ASSERT_TRUE(job) << jobId;
        auto& queue = appService().jobPrintQueue();
        queue.setSuspended(true);
        appService().retryPrintJob(job);
        EXPECT_TRUE(appService().isUploadingJob(job));
        appService().cancelJob(job);
        queue.setSuspended(false);
        ASSERT_TRUE(printsEnded());
    }
};

TEST_P(SharedJobFileTest, AFileTwoJobsNameStaysUntilTheLastOfThemHasItAndIsThenBroughtAgain) {
    const auto& row = GetParam();
    activateAndSync();
    auto screen = firstHandOff(row.source);
    ASSERT_TRUE(screen) << "no hand-off; on " << topClass();
    const auto file = handed_.front().front()->url();
    const auto first = jobWhoseUploadFails(handed_.front());
    ASSERT_TRUE(first) << "no stored job names the handed file";

    handedAgain(screen);
    if (HasFatalFailure()) return;
    ASSERT_EQ(handed_.back().front()->url(), file) << "the screen's cache hands its copy on again";
    const auto second = jobWhoseUploadFails(handed_.back());
    ASSERT_TRUE(second) << "no second stored job names the file";
    const auto firstId = first->JobId().value_or("");
    const auto secondId = second->JobId().value_or("");
    ASSERT_NE(firstId, secondId);
    EXPECT_FALSE(uploaded(firstId));
    EXPECT_FALSE(uploaded(secondId));

    // One job lets go of the file (its retry uploads it, or it is
    // cancelled); the other still needs it, and its retry uploads it.
    const bool inTurn = row.road == SharedFileRoad::RetriedInTurn;
    const auto& [goes, stays] = inTurn ? std::pair(first, second) : std::pair(second, first);
    const auto goesId = goes->JobId().value_or("");
    if (inTurn)
        retried(goesId);
    else
        cancelledWhileQueued(goesId);
    if (HasFatalFailure()) return;
    EXPECT_EQ(uploaded(goesId), inTurn);
    EXPECT_FALSE(names(goes, file)) << "the job lets go of the file";
    EXPECT_TRUE(std::filesystem::exists(file)) << "the other job still needs it";
    const auto staysId = stays->JobId().value_or("");
    retried(staysId);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(uploaded(staysId));
    EXPECT_FALSE(std::filesystem::exists(file)) << "no job needs the file once the service has it";

    // A third print from the same screen: the cache's copy has gone, so the
    // file is brought again, and that copy uploads.
    const auto before = downloads(row.source);
    handedAgain(screen);
    if (HasFatalFailure()) return;
    const auto third = handed_.back().front()->url();
    EXPECT_TRUE(std::filesystem::exists(third)) << third;
    EXPECT_EQ(downloads(row.source), before + 1);
    const auto last = printedJob(handed_.back(), sim::SimUploadMode::Normal);
    ASSERT_TRUE(last);
    EXPECT_TRUE(uploaded(last->JobId().value_or("")));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SharedJobFileTest,
    ::testing::Values(
        SharedFileCase{"DropboxRetriedInTurn", KeptSource::Dropbox, SharedFileRoad::RetriedInTurn},
        SharedFileCase{"DropboxSecondCancelled", KeptSource::Dropbox, SharedFileRoad::SecondCancelled},
        SharedFileCase{"BoxRetriedInTurn", KeptSource::Box, SharedFileRoad::RetriedInTurn},
        SharedFileCase{"BoxSecondCancelled", KeptSource::Box, SharedFileRoad::SecondCancelled}),
    [](const ::testing::TestParamInfo<SharedFileCase>& row) { return row.param.name; });

}  // namespace
}  // namespace lumora::test
