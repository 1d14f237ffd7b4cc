// A whole search of the Wi-Fi directory against real peers: avahi-daemon on
// a private network, printers announced by avahi-publish-service and a real
// IPP printer (ippeveprinter). The Wi-Fi search task browses through the
// system's browser (avahi-client) and hands its rows to a real aggregation,
// which answers the listeners once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Tasks/Search/SearchArguments.h"
#include "Services/Tasks/Search/SearchResultsAggregationTask.h"
#include "Services/Tasks/Search/WifiSearchTask.h"
#include "tests/search/SearchFixture.h"
#include "tests/support/AvahiPeerFixture.h"
#include "tests/support/RealTimeTicker.h"

namespace lumora::test {
namespace {

using namespace std::chrono_literals;
using platform::seconds;

class WifiSearchPeerTest : public AvahiPeerFixture {
protected:
    void SetUp() override {
        AvahiPeerFixture::SetUp();
        if (IsSkipped()) return;
        auto& facade = KVLumoraService::sharedKVLumoraService();
        facade.addDelegate(listener_);
        context_ = DataModelService::sharedDataModelService().newPrivateContext();
        wifi_ = DataAccessHelper::getDirectoryOfTypeOnContext("WIFI", context_);
        ASSERT_TRUE(wifi_) << "the facade makes the Wi-Fi directory";
    }
    void TearDown() override {
        KVLumoraService::sharedKVLumoraService().deleteDelegate(listener_);
        hosts_.clear();
        AvahiPeerFixture::TearDown();
    }

    // Runs the Wi-Fi search and then the aggregation on this thread. The
    // browse turns this thread's loop on the daemon's socket, which holds the
    // manual clock still; a real-time tick moves it a quarter second at a
    // time once `timeMayPass` says the network has had its say, so that the
    // slices, and the resolution time-out, pass on the test's terms.
    void search(const std::string& keywords, const std::function<bool(const FindServices&)>& timeMayPass) {
        auto request = std::make_shared<SearchArguments>();
        request->setKeywords(keywords);
        request->setTag("SearchNearby");
        auto aggregationExecutor =
            Task::taskExecutorForThisTaskWithArguments<SearchResultsAggregationTask>(request);
        auto aggregation = aggregationExecutor->taskAs<SearchResultsAggregationTask>();
        auto executor = Task::taskExecutorForThisTaskWithArguments<WifiSearchTask>(request);
        auto task = executor->taskAs<WifiSearchTask>();
        task->setDirectory(wifi_);
        task->setSearchDelegate(aggregation);
        task->setAggregationTask(aggregation);

        const auto realStart = std::chrono::steady_clock::now();
        RealTimeTicker ticker(5ms, [&] {
            const FindServices* browse = task->servicesBrowser();
            // Past the real-time limit the test stops waiting for the network.
            const bool late = std::chrono::steady_clock::now() - realStart > 30s;
            if (late || (browse != nullptr && timeMayPass(*browse))) clock().advance(seconds(0.25));
        });
        const auto before = clock().elapsed();
        executor->start();
        ranFor_ = clock().elapsed() - before;
        reports_ = aggregation->messages().size();
        aggregationExecutor->start();
    }

    // A host name with an address on the private network, announced for the
    // test's lifetime.
    void publishHost(const std::string& host, const std::string& address) {
        auto process = network().runInside({"avahi-publish-address", "-R", host, address});
        ASSERT_TRUE(process->waitForOutput("Established under name", 20s)) << process->output();
        hosts_.push_back(process);
    }

    static bool hasResolved(const FindServices& browse, std::initializer_list<const char*> names) {
        return std::all_of(names.begin(), names.end(),
                           [&](const char* name) { return browse.services().count(name); });
    }
    static bool isResolving(const FindServices& browse, const std::string& name) {
        return std::any_of(browse.resolving().begin(), browse.resolving().end(),
                           [&](const auto& s) { return s->name() == name; });
    }

    std::vector<std::string> answerNames() const {
        const auto heard = listener_->searches();
        EXPECT_EQ(heard.size(), 1u) << "one answer per search";
        std::vector<std::string> names;
        if (heard.empty()) return names;
        EXPECT_EQ(heard[0]->status(), ServiceSearchStatus::AllResults);
        EXPECT_EQ(heard[0]->tag(), "SearchNearby");
        for (const auto& row : heard[0]->results()) names.push_back(row->Name().value_or("?"));
        std::sort(names.begin(), names.end());
        return names;
    }

    std::shared_ptr<Service> storedRow(const std::string& name) {
        auto fresh = DataModelService::sharedDataModelService().newPrivateContext();
        readers_.push_back(fresh);
        auto directory = fresh->sameObject(wifi_);
        for (const auto& row : directory->Services()) {
            if (row->Name() == name) return row;
        }
        return nullptr;
    }

    std::shared_ptr<test::RecordingListener> listener_ = std::make_shared<test::RecordingListener>();
    std::shared_ptr<LMManagedObjectContext> context_;
    std::vector<std::shared_ptr<LMManagedObjectContext>> readers_;
    std::shared_ptr<LMDirectory> wifi_;
    platform::Duration ranFor_{};
    std::size_t reports_ = 0;
    std::vector<std::shared_ptr<PeerProcess>> hosts_;
};

TEST_F(WifiSearchPeerTest, EveryResolvedPrinterIsAnsweredOnceAndStored) {
    // Rows are kept per host: the announced printer gets a host of its own.
    publishHost("lab-host.local", "127.0.0.1");
    network().publishService("Lab Printer", "_ipp._tcp", 631, {"rp=ipp/print"}, "lab-host.local");
    auto ipp = network().startIppPrinter("Peer IPP", 8631);
    search("", [](const FindServices& browse) { return hasResolved(browse, {"Lab Printer", "Peer IPP"}); });

    EXPECT_EQ(answerNames(), (std::vector<std::string>{"Lab Printer", "Peer IPP"}))
        << "daemon: " << network().daemonLog() << "\nippeveprinter: " << network().printerLog(8631);
    EXPECT_GE(reports_, 1u);
    EXPECT_LT(ranFor_, seconds(2)) << "the report ends the browse with its slice";

    for (const auto& [name, host] : std::vector<std::pair<std::string, std::string>>{
             {"Lab Printer", "lab-host.local."}, {"Peer IPP", network().hostName()}}) {
        SCOPED_TRACE(name);
        auto row = storedRow(name);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->ServiceId(), host);
        EXPECT_EQ(row->Display(), host);
        EXPECT_EQ(row->ServiceHash(), std::string(name) + "._ipp._tcp.local");
        EXPECT_EQ(row->Status(), "online");
    }
}

TEST_F(WifiSearchPeerTest, PrinterThatNeverResolvesHoldsTheAnswerBackOnlyUntilTheResolveTimeOut) {
    network().publishService("Ghost Printer", "_ipp._tcp", 631, {}, "ghost-nowhere.local");
    network().publishService("Hall Printer", "_ipp._tcp", 632, {"rp=ipp/print"});
    search("", [](const FindServices& browse) {
        return hasResolved(browse, {"Hall Printer"}) && isResolving(browse, "Ghost Printer");
    });

    EXPECT_EQ(answerNames(), std::vector<std::string>{"Hall Printer"}) << "daemon: " << network().daemonLog();
    EXPECT_GE(ranFor_, FindServices::kResolveTimeout);
    EXPECT_LE(ranFor_, FindServices::kResolveTimeout + seconds(1));
}

TEST_F(WifiSearchPeerTest, KeywordsChooseThePrintersAnsweredButEveryOneIsStored) {
    publishHost("color-lab.local", "127.0.0.1");
    network().publishService("Color Lab", "_ipp._tcp", 631, {"rp=ipp/print"}, "color-lab.local");
    network().publishService("Front Office", "_ipp._tcp", 632, {"rp=ipp/print"});
    search("LAB", [](const FindServices& browse) {
        return hasResolved(browse, {"Color Lab", "Front Office"});
    });

    EXPECT_EQ(answerNames(), std::vector<std::string>{"Color Lab"});
    EXPECT_TRUE(storedRow("Front Office"));
}

}  // namespace
}  // namespace lumora::test
