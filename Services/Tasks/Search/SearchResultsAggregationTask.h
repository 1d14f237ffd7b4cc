#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Services/Listener/KVLumoraServiceProtocol.h"
#include "Services/Tasks/Search/SearchStatusRecorder.h"
#include "Services/Tasks/Executor/Task.h"

namespace lumora {

class ServiceSearchDelegateArguments;

// Answers a printer search once, after every directory's search task has
// ended: status 3 with the results of every directory that answered, or
// status 0 (no tag, no results) when the outcome recorded last is a failure
// or nothing was recorded at all. Arguments: the search's
// std::shared_ptr<SearchArguments> (for its tag).
//
// The search tasks hand their results (serviceSearchStatusChange, status 2)
// and record the outcome (setStatus) from their own worker threads; both go
// under one lock, so the recording made last decides. A cancelled
// aggregation posts nothing.
class SearchResultsAggregationTask : public Task, public KVLumoraServiceProtocol, public SearchStatusRecorder {
public:
    static constexpr std::int32_t kFailed = 0;
    static constexpr std::int32_t kDirectoryResults = 2;
    static constexpr std::int32_t kAllResults = 3;

    // One directory's results. Only status 2 is kept; a later payload of a
    // directory that already answered replaces its earlier one (the Wi-Fi
    // search reports again with every printer found so far), so the search
    // names each service once.
    void serviceSearchStatusChange(const std::shared_ptr<ServiceSearchDelegateArguments>& payload) override;
    // The search's outcome: 2 success, 0 failure.
    void setStatus(std::int32_t status) override;

    std::int32_t status() const;
    std::vector<std::shared_ptr<ServiceSearchDelegateArguments>> messages() const;

    // Posts the one notification of the search to the listeners.
    HookResult onMain() override;
    // Nothing to migrate: the aggregation sends nothing.
    bool skipsPinMigration() const override { return true; }

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<ServiceSearchDelegateArguments>> messages_;
    std::int32_t status_ = kFailed;
};

}  // namespace lumora
