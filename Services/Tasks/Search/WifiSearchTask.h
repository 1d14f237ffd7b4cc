#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Platform/Discovery/NetServiceBrowser.h"
#include "Services/Connectivity/FindServices.h"
#include "Services/Connectivity/FindServicesDelegate.h"
#include "Services/Tasks/Executor/Task.h"

namespace lumora {

class KVLumoraServiceProtocol;
class SearchStatusRecorder;
class Service;

// The search of the local Wi-Fi directory: browses "_ipp._tcp." printers in
// the default domain for at most 16 one-second slices, stores each resolved
// printer as a service of the directory, and hands the ones matching the
// request's keywords to the search's aggregation like a cloud directory's
// results (status 2). Arguments: a std::shared_ptr<SearchArguments>.
//
// Everything runs on the task's worker thread: the browse and the
// resolutions are turned by that thread's run loop inside the slices. The
// report goes out when no resolution is pending; a browse that finds
// nothing, or whose resolutions never all end, reports nothing and saves
// nothing. A cancelled task stops at the end of its slice and reports
// nothing more.
class WifiSearchTask : public Task, public FindServicesDelegate {
public:
    static constexpr int kSlices = 15;  // turns after the first slice
    static constexpr platform::Duration kSlice = platform::seconds(1.0);

    using BrowserMaker = std::function<std::unique_ptr<platform::NetServiceBrowser>()>;

    // The aggregation task, held for the task's run so that a cancelled
    // search cannot take it away mid-report; the same object usually serves
    // as both.
    void setSearchDelegate(std::shared_ptr<KVLumoraServiceProtocol> delegate) {
        searchDelegate_ = std::move(delegate);
    }
    void setAggregationTask(std::shared_ptr<SearchStatusRecorder> aggregation) {
        aggregationTask_ = std::move(aggregation);
    }
    // The platform browser to use; the system's when not set.
    void setBrowserMaker(BrowserMaker maker) { browserMaker_ = std::move(maker); }

    const std::vector<std::shared_ptr<Service>>& foundServices() const { return foundServices_; }
    bool isFinished() const { return isFinished_; }
    FindServices* servicesBrowser() const { return servicesBrowser_.get(); }

    HookResult onMain() override;
    // The local directory's account is no cloud account: there is no PIN to
    // migrate, and a migration request to its "wifi" address could only fail
    // and cancel the browse.
    bool skipsPinMigration() const override { return true; }

    // FindServicesDelegate
    void findServicesDidFindServiceMoreComing(FindServices& browser,
                                              const std::shared_ptr<platform::NetService>& service,
                                              bool moreComing) override;
    void findServicesDidLoseService(FindServices& browser,
                                    const std::shared_ptr<platform::NetService>& service) override {}

private:
    void report();

    std::shared_ptr<KVLumoraServiceProtocol> searchDelegate_;
    std::shared_ptr<SearchStatusRecorder> aggregationTask_;
    BrowserMaker browserMaker_;
    std::unique_ptr<FindServices> servicesBrowser_;
    std::vector<std::shared_ptr<Service>> foundServices_;
    bool isFinished_ = false;
};

}  // namespace lumora
