// The Wi-Fi directory's search over a scripted Bonjour browser, on a manual
// clock: what is stored, what reaches the aggregation, and when the browse
// ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/RunLoop.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/Listener/KVLumoraServiceProtocol.h"
#include "Services/Listener/ServiceSearchDelegateArguments.h"
#include "Services/Parsers/ServiceWifiParser.h"
#include "Services/Tasks/Executor/TaskExecutor.h"
#include "Services/Tasks/Search/SearchArguments.h"
#include "Services/Tasks/Search/SearchStatusRecorder.h"
#include "Services/Tasks/Search/WifiSearchTask.h"
#include "tests/discovery/DiscoveryTestDoubles.h"
#include "tests/support/ManualClockFixture.h"
#include "tests/support/StoreFaults.h"

namespace lumora {
namespace {

using platform::seconds;
using test::FakeNetService;
using test::FakeNetServiceBrowser;

// Plays both roles the task reports to, since run() passes the same object as search delegate and
// as aggregation task. Payloads are kept in order of arrival, so a test can tell one report from
// two and see what each held.
class RecordingAggregation : public KVLumoraServiceProtocol, public SearchStatusRecorder {
public:
    void serviceSearchStatusChange(const std::shared_ptr<ServiceSearchDelegateArguments>& payload) override {
        payloads.push_back(payload);
    }
    void setStatus(ServiceSearchStatus value) override { status = value; }

    std::vector<std::shared_ptr<ServiceSearchDelegateArguments>> payloads;
    // Starts as Failed so that DirectoryResults can only be there because the run set it.
    ServiceSearchStatus status = ServiceSearchStatus::Failed;
};

std::vector<std::string> namesOf(const ServiceSearchDelegateArguments& payload) {
    std::vector<std::string> names;
    for (const auto& row : payload.results()) names.push_back(row->Name().value_or("(none)"));
    return names;
}

// Each test first schedules the network's events with at(), then calls run(), which returns once
// the search has ended on the manual clock, and then checks the payloads, the stored rows and
// ranFor_. Events must be scheduled before run(), because nothing is left to receive them
// afterwards.
class WifiSearchTaskTest : public test::ManualClockFixture {
protected:
    void SetUp() override {
        ManualClockFixture::SetUp();
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        directory_ = context->insertNew<LMDirectory>();
        directoryId_ = "wifi-" + std::to_string(++counter_);
        directory_->setDirectoryId(directoryId_);
        directory_->setType("WIFI");
        // The directory has to be saved before the search, as storedRow() looks it up by object id
        // from a context of its own.
        ASSERT_TRUE(context->save());
    }

    // Something the network does at `at` seconds into the run.
    void at(double when, std::function<void()> what) {
        // The delay counts from this call; it equals the time into the run because the tests
        // schedule everything before the clock starts to move.
        platform::RunLoop::current().performAfter(seconds(when), std::move(what));
    }
    std::shared_ptr<FakeNetService> printer(const std::string& name) {
        return std::make_shared<FakeNetService>(name, "_ipp._tcp.", "local.");
    }

    void run(const std::string& keywords = "") {
        auto arguments = std::make_shared<SearchArguments>();
        arguments->setKeywords(keywords);
        executor_ = Task::taskExecutorForThisTaskWithArguments<WifiSearchTask>(arguments);
        auto task = executor_->taskAs<WifiSearchTask>();
        task->setDirectory(directory_);
        task->setSearchDelegate(aggregation_);
        task->setAggregationTask(aggregation_);
        // The maker hands ownership to its caller and browser_ only borrows, so the pointer is
        // null until the task asks for a browser and good only while that browser is kept.
        // Callbacks passed to at() therefore read browser_ when they fire, not when they are
        // scheduled.
        task->setBrowserMaker([this] {
            auto browser = std::make_unique<FakeNetServiceBrowser>();
            browser_ = browser.get();
            return browser;
        });
        const auto started = elapsed();
        executor_->start();
        // Time on the manual clock, hence exact: the tests compare it with whole seconds.
        ranFor_ = elapsed() - started;
    }

    // Reads through a new context, so it finds what was saved and not objects still pending in the
    // task's context. The host name is compared exactly, case included.
    std::shared_ptr<Service> storedRow(const std::string& hostName) {
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        auto directory = context->objectWithId<LMDirectory>(directory_->objectId());
        for (const auto& row : directory->Services()) {
            if (row->ServiceId() == hostName) return row;
        }
        return nullptr;
    }

    static inline int counter_ = 0;
    std::string directoryId_;
    std::shared_ptr<LMDirectory> directory_;
    std::shared_ptr<RecordingAggregation> aggregation_ = std::make_shared<RecordingAggregation>();
    std::shared_ptr<TaskExecutor> executor_;
    FakeNetServiceBrowser* browser_ = nullptr;
    platform::Duration ranFor_{};
};

// The search advances in slices of one second. Lab resolves at 0.4 while Office is still pending,
// so nothing is reported; Office answers at 2.5, in the third slice, which brings one report with
// both and ends the run at 3.
TEST_F(WifiSearchTaskTest, TwoPrintersResolvedInTurnAreReportedOnceTogetherAndStored) {
    auto lab = printer("Lab");
    auto office = printer("Office");
    at(0.2, [&] {
        EXPECT_EQ(browser_->searchedType, "_ipp._tcp.");
        EXPECT_EQ(browser_->searchedDomain, "");
        browser_->find(lab);
        browser_->find(office);
    });
    at(0.4, [&] { lab->answer("lab.local.", {"10.0.0.5"}, 631); });
    at(2.5, [&] { office->answer("office.local.", {"10.0.0.6"}, 631); });
    run();

    ASSERT_EQ(aggregation_->payloads.size(), 1u) << "the first resolution found the second pending";
    const auto& payload = *aggregation_->payloads[0];
    EXPECT_EQ(payload.status(), ServiceSearchStatus::DirectoryResults);
    EXPECT_FALSE(payload.tag());
    EXPECT_EQ(payload.directory()->DirectoryId(), directoryId_);
    EXPECT_EQ(namesOf(payload), (std::vector<std::string>{"Lab", "Office"}));
    EXPECT_EQ(aggregation_->status, ServiceSearchStatus::DirectoryResults);
    EXPECT_EQ(ranFor_, seconds(3)) << "the run ends with the slice of the report";
    EXPECT_FALSE(browser_->searching);

    auto row = storedRow("lab.local.");
    ASSERT_TRUE(row) << "rows are saved when reported";
    EXPECT_EQ(row->Name(), "Lab");
    EXPECT_EQ(row->Display(), "lab.local.");
    EXPECT_EQ(row->Status(), "online");
    // Name, type and domain joined, without the final dot of the domain: "Lab", "_ipp._tcp." and
    // "local." give "Lab._ipp._tcp.local".
    EXPECT_EQ(row->ServiceHash(), "Lab._ipp._tcp.local");
    EXPECT_EQ(row->GeoDistance(), 1.0);
    EXPECT_EQ(row->GeoLatitude(), 0.0);
    EXPECT_EQ(row->GeoLongitude(), 0.0);
    EXPECT_EQ(row->DeviceColor(), true);
    EXPECT_EQ(row->DirectoryId(), directoryId_);
    EXPECT_FALSE(row->Brand());
}

// The match ignores case and may fall inside the name: "lab" finds "Color Lab 2". The filter
// applies to the report alone, so Office is missing from the payload but has its row.
TEST_F(WifiSearchTaskTest, KeywordsFilterTheReportButEveryPrinterIsStored) {
    auto lab = printer("Color Lab 2");
    auto office = printer("Office");
    at(0.2, [&] {
        browser_->find(lab);
        browser_->find(office);
    });
    // Both answer at the same instant, yet one report comes out, since Office is still pending
    // when Lab answers.
    at(0.4, [&] {
        lab->answer("lab.local.", {"10.0.0.5"}, 631);
        office->answer("office.local.", {"10.0.0.6"}, 631);
    });
    run("lab");
    ASSERT_EQ(aggregation_->payloads.size(), 1u);
    EXPECT_EQ(namesOf(*aggregation_->payloads[0]), (std::vector<std::string>{"Color Lab 2"}));
    EXPECT_TRUE(storedRow("office.local."));
}

TEST_F(WifiSearchTaskTest, APrinterStoredUnderAnotherCaseOfItsHostKeepsItsRow) {
    auto context = DataModelService::sharedDataModelService().newPrivateContext();
    auto directory = context->objectWithId<LMDirectory>(directory_->objectId());
    auto stored = context->insertNew<Service>();
    stored->setServiceId("LAB.Local.");
    // The search sets no brand of its own, as the first test shows, so this value survives only if
    // the existing row is updated and not replaced.
    stored->setBrand("kept");
    stored->setDirectory(directory);
    ASSERT_TRUE(context->save());

    auto lab = printer("Lab");
    at(0.2, [&] { browser_->find(lab); });
    at(0.4, [&] { lab->answer("lab.local.", {"10.0.0.5"}, 631); });
    run();

    // Finding the row under the new spelling means its id was rewritten from "LAB.Local." to
    // "lab.local."; the object id below shows that it is still the same row.
    auto row = storedRow("lab.local.");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->objectId(), stored->objectId());
    EXPECT_EQ(row->Brand(), "kept");
    EXPECT_EQ(row->Name(), "Lab");
}

// Lab resolves at 0.2 with nothing else pending and is reported at once, but the slice runs on
// until 1. Office, found at 0.3 and resolved at 0.4, causes a second report that repeats Lab, so a
// receiver must take each payload as the full list and not as an addition.
TEST_F(WifiSearchTaskTest, ALateResolutionInTheSameSliceReportsAgainAndLaterOnesAreNotHeard) {
    auto lab = printer("Lab");
    auto office = printer("Office");
    auto late = printer("Late");
    at(0.1, [&] { browser_->find(lab); });
    at(0.2, [&] { lab->answer("lab.local.", {"10.0.0.5"}, 631); });
    at(0.3, [&] { browser_->find(office); });
    at(0.4, [&] { office->answer("office.local.", {"10.0.0.6"}, 631); });
    // Due half a second after the run has ended at 1, so the resolution of this printer is never
    // started.
    at(1.5, [&] { browser_->find(late); });
    run();

    ASSERT_EQ(aggregation_->payloads.size(), 2u);
    EXPECT_EQ(namesOf(*aggregation_->payloads[0]), (std::vector<std::string>{"Lab"}));
    EXPECT_EQ(namesOf(*aggregation_->payloads[1]), (std::vector<std::string>{"Lab", "Office"}));
    EXPECT_EQ(ranFor_, seconds(1));
    EXPECT_EQ(late->starts, 0);
}

TEST_F(WifiSearchTaskTest, PrintersThatCannotBeKeptAreStillReportedAndTheFailedSaveIsLogged) {
    auto lab = printer("Lab");
    at(0.2, [&] { browser_->find(lab); });
    at(0.4, [&] { lab->answer("lab.local.", {"10.0.0.5"}, 631); });
    test::LoggedLines log;
    {
        // Refuses inserts only while the search runs: the directory was saved in SetUp(), and the
        // block ends before the store is read again. The log capture is declared outside the block
        // so that it can still be read afterwards.
        test::RefusedWrites refused("Services", "INSERT");
        run();
    }
    ASSERT_EQ(aggregation_->payloads.size(), 1u);
    EXPECT_EQ(namesOf(*aggregation_->payloads[0]), (std::vector<std::string>{"Lab"}));
    EXPECT_EQ(aggregation_->status, ServiceSearchStatus::DirectoryResults);
    EXPECT_FALSE(storedRow("lab.local."));
    // One line, with the store's reason.
    const auto lines = log.with("cannot save the Wi-Fi printers found");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("refused"), std::string::npos) << lines[0];
}

// A failure settles a resolution just as an answer does. With nothing left pending the search
// reports, and the result is a success with no rows, unlike a run that finds no printer and
// reports nothing.
TEST_F(WifiSearchTaskTest, ALoneFailedResolutionReportsAnEmptySuccess) {
    auto ghost = printer("Ghost");
    at(0.2, [&] { browser_->find(ghost); });
    at(0.4, [&] { ghost->fail(-12); });
    run();
    ASSERT_EQ(aggregation_->payloads.size(), 1u);
    EXPECT_TRUE(aggregation_->payloads[0]->results().empty());
    EXPECT_EQ(aggregation_->status, ServiceSearchStatus::DirectoryResults);
}

TEST_F(WifiSearchTaskTest, NoPrinterMeansNoReportAfterSixteenSlices) {
    run();
    EXPECT_TRUE(aggregation_->payloads.empty());
    // This is also the recorder's starting value, so it shows that no success was recorded, not
    // that a failure was.
    EXPECT_EQ(aggregation_->status, ServiceSearchStatus::Failed);
    EXPECT_EQ(ranFor_, seconds(16));
    EXPECT_FALSE(browser_->searching);
}

// The cancellation at 2.3 takes effect when the slice ends at 3. Lab's answer at 2.6 falls between
// the two and would normally complete the search, so it checks that a cancelled task no longer
// reports.
TEST_F(WifiSearchTaskTest, ACancelledSearchStopsAtTheEndOfItsSliceWithoutReporting) {
    auto lab = printer("Lab");
    at(0.2, [&] { browser_->find(lab); });
    at(2.3, [&] { executor_->cancelTaskWithError(false); });
    at(2.6, [&] { lab->answer("lab.local.", {"10.0.0.5"}, 631); });
    run();
    EXPECT_TRUE(aggregation_->payloads.empty());
    EXPECT_EQ(ranFor_, seconds(3));
}

TEST_F(WifiSearchTaskTest, TheParserNeedsAContextAndADirectory) {
    FakeNetService lab("Lab", "_ipp._tcp.", "local.");
    // Resolved beforehand, so that in each half the one missing setter is the only reason for the
    // parser to return nothing.
    lab.answer("lab.local.", {"10.0.0.5"}, 631);
    ServiceWifiParser withoutContext;
    withoutContext.setDirectory(directory_);
    EXPECT_FALSE(withoutContext.parseService(lab));
    ServiceWifiParser withoutDirectory;
    withoutDirectory.setContext(DataModelService::sharedDataModelService().newPrivateContext());
    EXPECT_FALSE(withoutDirectory.parseService(lab));
}

}  // namespace
}  // namespace lumora
