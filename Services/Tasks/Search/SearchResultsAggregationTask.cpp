#include "Services/Tasks/Search/SearchResultsAggregationTask.h"

#include <algorithm>

#include "Services/DataModel/LMDirectory.h"
#include "Services/Listener/ServiceSearchDelegateArguments.h"
#include "Services/Tasks/Executor/TaskEnvironment.h"
#include "Services/Tasks/Search/SearchArguments.h"

namespace lumora {
namespace {

bool sameDirectory(const std::shared_ptr<LMDirectory>& a, const std::shared_ptr<LMDirectory>& b) {
    // The payloads come from the search tasks' own data contexts: the same
    // stored directory is a different object in each.
    return a && b && a->objectId() == b->objectId();
}

}  // namespace

void SearchResultsAggregationTask::serviceSearchStatusChange(
    const std::shared_ptr<ServiceSearchDelegateArguments>& payload) {
    if (!payload || payload->status() != ServiceSearchStatus::DirectoryResults) return;
    std::lock_guard lock(mutex_);
    auto earlier = std::find_if(messages_.begin(), messages_.end(), [&](const auto& message) {
        return sameDirectory(message->directory(), payload->directory());
    });
    if (earlier != messages_.end()) {
        *earlier = payload;
    } else {
        messages_.push_back(payload);
    }
}

void SearchResultsAggregationTask::setStatus(ServiceSearchStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

ServiceSearchStatus SearchResultsAggregationTask::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::vector<std::shared_ptr<ServiceSearchDelegateArguments>> SearchResultsAggregationTask::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

HookResult SearchResultsAggregationTask::onMain() {
    auto answer = std::make_shared<ServiceSearchDelegateArguments>();
    // A failure carries the tag too: a screen that acts only on its own tag
    // would otherwise never learn that its search has ended.
    if (auto request = argumentsAs<SearchArguments>()) answer->setTag(request->tag());
    const auto messages = this->messages();
    if (status() == ServiceSearchStatus::Failed) {
        answer->setStatus(ServiceSearchStatus::Failed);
    } else {
        answer->setStatus(ServiceSearchStatus::AllResults);
        for (const auto& message : messages) {
            auto& results = answer->mutableResults();
            results.insert(results.end(), message->results().begin(), message->results().end());
        }
    }
    environment()->executeDelegate(&KVLumoraServiceProtocol::serviceSearchStatusChange, answer);
    return HookResult::Done;
}

}  // namespace lumora
