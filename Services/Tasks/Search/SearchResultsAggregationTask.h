#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Services/Listener/KVLumoraServiceProtocol.h"
#include "Services/Tasks/Executor/Task.h"
#include "Services/Tasks/Search/SearchStatusRecorder.h"

namespace lumora {

class ServiceSearchDelegateArguments;

// Answers a printer search once, after every directory's search task has
// ended: status 3 with the results of every directory that answered, or
// status 0 (no results) when the outcome recorded last is a failure or
// nothing was recorded at all. Both carry the request's tag. Arguments: the
// search's std::shared_ptr<SearchArguments> (for its tag).
//
// The search tasks hand their results (serviceSearchStatusChange, DirectoryResults)
// and record the outcome (setStatus) from their own worker threads; both go
// under one lock, so the recording made last decides. A cancelled
// aggregation posts nothing.
class SearchResultsAggregationTask : public Task,
                                     public KVLumoraServiceProtocol,
                                     public SearchStatusRecorder {
public:
    // One directory's results. Only DirectoryResults is kept; a later payload of a
    // directory that already answered replaces its earlier one (the Wi-Fi
    // search reports again with every printer found so far), so the search
    // names each service once.
    void serviceSearchStatusChange(const std::shared_ptr<ServiceSearchDelegateArguments>& payload) override;
    // The search's outcome: DirectoryResults (success) or Failed.
    void setStatus(ServiceSearchStatus status) override;

    ServiceSearchStatus status() const;
    std::vector<std::shared_ptr<ServiceSearchDelegateArguments>> messages() const;

    // Posts the one notification of the search to the listeners.
    HookResult onMain() override;
    // Nothing to migrate: the aggregation sends nothing.
    bool skipsPinMigration() const override { return true; }

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<ServiceSearchDelegateArguments>> messages_;
    ServiceSearchStatus status_ = ServiceSearchStatus::Failed;
};

}  // namespace lumora
