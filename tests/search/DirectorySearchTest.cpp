// The facade's printer search on its search queue: which tasks it queues
// and in what order they may run, the default directories, the nearby
// clean-up, the one answer of a whole search, and cancelling.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Services/DataModel/LastUsed.h"
#include "Services/Helpers/ProgrammingError.h"
#include "Services/Tasks/Search/PPLSearchTask.h"
#include "Services/Tasks/Search/SearchResultsAggregationTask.h"
#include "Services/Tasks/Search/ServiceCleanupTask.h"
#include "Services/Tasks/Search/WifiSearchTask.h"
#include "tests/search/PrinterNetwork.h"
#include "tests/search/SearchFixture.h"
#include "tests/support/RealTimeTicker.h"

namespace lumora::test {
namespace {

// The built-in directories and an enterprise server, all on the simulator
// and active, as the screens find them in the main data context; a partner
// of the public directory; one printer on the local network.
class DirectorySearchTest : public SearchFixture {
protected:
    void SetUp() override {
        SearchFixture::SetUp();
        auto main = mainContext();
        // The directories must exist before ppl() and enterprise() can look them up by type.
        KVLumoraService::createBuiltInDirectories(main);
        ASSERT_TRUE(facade().createEnterpriseDirectory(sim.baseUrl()));
        ppl()->setDirectoryUrl(sim.baseUrl() + "/ppl");
        // A directory without an account, or with one that is not activated, is left out of the
        // default search, so both server directories get one.
        giveAccount(*main, ppl(), "tag-p");
        giveAccount(*main, enterprise(), "tag-e");
        auto partner = insertDirectory(*main, "PARTNER", "P1", sim.baseUrl() + "/ppl");
        // Links the partner to the public directory, whose search then brings up the partner's
        // printer "Kiosk".
        partner->addDirectoryObject(ppl());
        ASSERT_TRUE(main->save());
        simDirectory("lumora", "ENTERPRISE", {"Copier"});
        simDirectory("P1", "PARTNER", {"Kiosk"});
        // Replaces the network browser with a simulated one. Tests that need other printers set
        // their own maker before they search.
        facade().setWifiServiceBrowserMaker([] {
            return std::make_unique<PrinterNetwork>(
                std::vector<PrinterNetwork::Printer>{{"Lab", "lab.local."}});
        });
    }
    void TearDown() override {
        // A test that stops early may leave the queue suspended, and the wait below would then
        // never end.
        queue().setSuspended(false);
        queue().waitUntilAllOperationsAreFinished();
        // The maker stays on the facade until it is replaced, so it is cleared before the next
        // test.
        facade().setWifiServiceBrowserMaker(nullptr);
        SearchFixture::TearDown();
    }

    static ContextPtr mainContext() {
        return DataModelService::sharedDataModelService().managedObjectContext();
    }
    static std::shared_ptr<LMDirectory> ofType(const char* type) {
        return DataAccessHelper::getDirectoryOfTypeOnContext(type, mainContext());
    }
    static std::shared_ptr<LMDirectory> ppl() { return ofType("PPL"); }
    static std::shared_ptr<LMDirectory> enterprise() { return ofType("ENTERPRISE"); }
    static std::shared_ptr<LMDirectory> wifi() { return ofType("WIFI"); }
    static platform::OperationQueue& queue() { return facade().directorySearchQueue(); }

    // Touches only the activation flag and saves at once; the account itself stays in place.
    static void setActive(const std::shared_ptr<LMDirectory>& directory, bool active) {
        directory->UserAccount()->setIsActivated(active);
        ASSERT_TRUE(mainContext()->save());
    }

    static std::vector<std::string> typesOf(const std::vector<std::shared_ptr<LMDirectory>>& directories) {
        std::vector<std::string> types;
        for (const auto& d : directories) types.push_back(d->Type().value_or("?"));
        return types;
    }

    // The queued operations, as the class of their task.
    struct Queued {
        std::shared_ptr<platform::Operation> operation;
        std::string task;
    };
    static std::vector<Queued> queued() {
        std::vector<Queued> out;
        for (const auto& operation : queue().operations()) {
            // An operation that is not a TaskExecutor shows up as "?", so an unexpected one fails
            // the comparison of the task list instead of crashing the helper.
            auto executor = std::dynamic_pointer_cast<TaskExecutor>(operation);
            out.push_back({operation, executor ? executor->getTaskName() : "?"});
        }
        return out;
    }
    // Looks only at a's own dependency list; a dependency reached through a third operation does
    // not count.
    static bool dependsOn(const Queued& a, const Queued& b) {
        // Kept in a local so that begin() and end() belong to the same list.
        auto deps = a.operation->dependencies();
        return std::find(deps.begin(), deps.end(), b.operation) != deps.end();
    }

    // The one answer of a whole search, its results as a set of names.
    std::set<std::string> finalResults(const std::string& tag) {
        // The queue must not be suspended here, or this wait does not end.
        queue().waitUntilAllOperationsAreFinished();
        std::set<std::string> names;
        const auto heard = listener->searches();
        // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
        // The early return below then guards the calls to back().
        EXPECT_EQ(heard.size(), 1u) << ::testing::PrintToString(render(heard));
        if (heard.empty()) return names;
        EXPECT_EQ(heard.back()->status(), ServiceSearchStatus::AllResults);
        EXPECT_EQ(heard.back()->tag(), tag);
        // A set hides both order and duplicates, so a test that cares about repeated rows has to
        // count the results itself.
        for (const auto& row : heard.back()->results()) names.insert(row->Name().value_or("?"));
        return names;
    }
};

TEST_F(DirectorySearchTest, NearbySearchCleansUpBeforeTheCloudSearchesAndAnswersOnce) {
    // A service nothing keeps, and one the user printed to last.
    auto context = newContext();
    auto partner = DataAccessHelper::getDirectoryWithIdAndTypeOnContext("P1", "PARTNER", context);
    std::shared_ptr<Service> kept;
    for (const char* name : {"Gone", "Kept"}) {
        auto row = context->insertNew<Service>();
        row->setName(name);
        row->setServiceId(name);
        row->setDirectoryId("P1");
        row->setDirectory(partner);
        // Overwritten on each pass, so after the loop it points to "Kept", the last name.
        kept = row;
    }
    ASSERT_TRUE(context->save());
    // Only this row gets a last-used record, and that is what the clean-up spares it for; "Gone"
    // has none.
    DataAccessHelper::updateLastUsedOnContextAddService(context, kept);
    ASSERT_TRUE(context->save());

    // The empty list makes the facade fill in the default directories.
    auto nearby = request({}, "SearchNearby");
    nearby->setNearBy(true);
    // Keeps the operations in the queue so that their order and dependencies can be examined
    // before any of them runs.
    queue().setSuspended(true);
    facade().directorySearch(nearby);

    // The caller's empty list now holds the default directories.
    EXPECT_EQ(typesOf(nearby->directories()), (std::vector<std::string>{"ENTERPRISE", "PPL", "WIFI"}));
    const auto ops = queued();
    // An ASSERT, because the code below indexes ops[0] to ops[4].
    ASSERT_EQ(ops.size(), 5u);
    std::vector<std::string> tasks;
    for (const auto& op : ops) tasks.push_back(op.task);
    EXPECT_EQ(tasks, (std::vector<std::string>{"PPLSearchTask", "PPLSearchTask", "WifiSearchTask",
                                               "ServiceCleanupTask", "SearchResultsAggregationTask"}));
    // The enterprise and the public search share one task class, so only their position tells them
    // apart: the tasks follow the directory order ENTERPRISE, PPL, WIFI.
    const auto &enterpriseSearch = ops[0], &publicSearch = ops[1], &wifiSearch = ops[2], &cleanup = ops[3],
               &aggregation = ops[4];
    EXPECT_TRUE(dependsOn(enterpriseSearch, cleanup));
    EXPECT_TRUE(dependsOn(publicSearch, cleanup));
    EXPECT_FALSE(dependsOn(wifiSearch, cleanup)) << "local printers need not wait";
    EXPECT_TRUE(cleanup.operation->dependencies().empty());
    for (const auto* search : {&enterpriseSearch, &publicSearch, &wifiSearch}) {
        // The aggregation depends on all three searches directly, which is how it can give a
        // single answer after the last of them.
        EXPECT_TRUE(dependsOn(aggregation, *search));
    }
    // It reaches the clean-up only through the two server searches, so no direct dependency is
    // expected.
    EXPECT_FALSE(dependsOn(aggregation, cleanup));

    queue().setSuspended(false);
    EXPECT_EQ(finalResults("SearchNearby"), (std::set<std::string>{"Copier", "Kiosk", "Lab"}));
    // "Gone" was removed, "Kept" survived through its last-used record, and "Kiosk" was stored
    // afterwards by the search.
    EXPECT_EQ(storedServiceNames(partner), (std::vector<std::string>{"Kept", "Kiosk"}))
        << "the clean-up ran before the public search stored its results";
}

TEST_F(DirectorySearchTest, SearchThatIsNotNearbyQueuesNoCleanUp) {
    // An explicit list is used as given: the enterprise directory is active as well, but its
    // printer "Copier" is missing from the results below.
    auto search = request({ppl(), wifi()}, "EnterpriseSearch");
    queue().setSuspended(true);
    facade().directorySearch(search);
    std::vector<std::string> tasks;
    for (const auto& op : queued()) {
        tasks.push_back(op.task);
        if (op.task == "PPLSearchTask") {
            // With no clean-up in the queue, the server search has nothing to wait for.
            EXPECT_TRUE(op.operation->dependencies().empty());
        }
    }
    EXPECT_EQ(tasks,
              (std::vector<std::string>{"PPLSearchTask", "WifiSearchTask", "SearchResultsAggregationTask"}));
    queue().setSuspended(false);
    EXPECT_EQ(finalResults("EnterpriseSearch"), (std::set<std::string>{"Kiosk", "Lab"}));
}

TEST_F(DirectorySearchTest, DefaultDirectoriesAreTheActiveOnesInTheirOrder) {
    // The built-in Wi-Fi directory is searchable from the first start.
    EXPECT_TRUE(KVLumoraService::CheckIfDirectoryIsActive(wifi()));
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> types;
    };
    // The changes add up, so the order of the cases matters: the public directory switched off in
    // the second case stays off in the third, where the enterprise one goes too and only WIFI is
    // left. The last case leaves none.
    const std::vector<Case> cases = {
        {"all active", [] {}, {"ENTERPRISE", "PPL", "WIFI"}},
        {"public not activated", [] { setActive(ppl(), false); }, {"ENTERPRISE", "WIFI"}},
        {"enterprise tag empty",
         [] {
             enterprise()->UserAccount()->setUserTag("");
             ASSERT_TRUE(mainContext()->save());
         },
         {"WIFI"}},
        {"Wi-Fi switched off too", [] { setActive(wifi(), false); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(typesOf(facade().GetDirectoriesForSearch()), c.types);
    }
    // Absent directory or account.
    EXPECT_FALSE(KVLumoraService::CheckIfDirectoryIsActive(nullptr));
    // This directory is never given an account, which is enough to make it inactive.
    auto bare = insertDirectory(*newContext(), "ENTERPRISE", "x", "http://x");
    EXPECT_FALSE(KVLumoraService::CheckIfDirectoryIsActive(bare));

    // With nothing active and no list, nothing is queued and nobody hears.
    auto search = request({});
    // Relies on the last case above having left no directory active, so the request's list stays
    // empty.
    facade().directorySearch(search);
    EXPECT_TRUE(search->directories().empty());
    // Not even an aggregation task is queued, which is why the listener hears no empty answer
    // either.
    EXPECT_TRUE(queue().operations().empty());
    EXPECT_TRUE(listener->searches().empty());
}

TEST_F(DirectorySearchTest, SearchWithoutRequestIsAProgrammingError) {
    // Caught by hand so that the message can be compared too; FAIL() covers the case where nothing
    // is thrown.
    try {
        facade().directorySearch(nullptr);
        FAIL() << "no error";
    } catch (const ProgrammingError& error) {
        EXPECT_STREQ(error.what(), "Invalid argument provided. The arguments can not be nil.");
    }
    // The argument is rejected before any task reaches the queue.
    EXPECT_TRUE(queue().operations().empty());
}

TEST_F(DirectorySearchTest, CancelledSearchIsNeverAnswered) {
    // Makes the server hold back its reply, so the search is still under way when it is cancelled.
    sim.scriptFault("/gd/service/search/", SimFault::stalling());
    facade().directorySearch(request({enterprise(), ppl()}));
    // Cancelling earlier could hit tasks that had not yet sent a request, which would be a
    // different case.
    ASSERT_TRUE(pumpUntil([&] { return sim.stalledCount() == 1; }, std::chrono::seconds(30)));
    facade().cancelSearchs();
    queue().waitUntilAllOperationsAreFinished();
    // Released only after the queue has drained, so a late reply cannot be what ended the search.
    sim.releaseStalls();
    EXPECT_TRUE(listener->searches().empty()) << ::testing::PrintToString(render(listener->searches()));
}

TEST_F(DirectorySearchTest, WifiSearchReportsThePrintersMatchingTheKeywords) {
    facade().setWifiServiceBrowserMaker([] {
        return std::make_unique<PrinterNetwork>(
            std::vector<PrinterNetwork::Printer>{{"Color Lab", "lab.local."}, {"Office", "office.local."}});
    });
    auto search = request({wifi()});
    // The match ignores case: "lab" finds "Color Lab".
    search->setKeywords("lab");
    facade().directorySearch(search);
    EXPECT_EQ(finalResults("T"), std::set<std::string>{"Color Lab"});
    // The keywords narrow only the answer; both printers found on the network are stored.
    EXPECT_EQ(storedServiceNames(wifi()), (std::vector<std::string>{"Color Lab", "Office"}));
}

TEST_F(DirectorySearchTest, PrintersSharingAHostAreAnsweredAsTheirOneRow) {
    // Two queues of one print server resolve in turn; the rows are kept per
    // host, so the answer names that row once, as the printer resolved last.
    facade().setWifiServiceBrowserMaker([] {
        return std::make_unique<PrinterNetwork>(
            std::vector<PrinterNetwork::Printer>{{"Queue A", "server.local."}, {"Queue B", "server.local."}});
    });
    facade().directorySearch(request({wifi()}));
    EXPECT_EQ(finalResults("T"), std::set<std::string>{"Queue B"});
    const auto heard = listener->searches();
    ASSERT_FALSE(heard.empty());
    // Two results naming the same row would collapse into one entry in the set above, so the raw
    // list is counted as well.
    EXPECT_EQ(heard.back()->results().size(), 1u);
}

}  // namespace
}  // namespace lumora::test
