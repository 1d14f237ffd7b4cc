// The facade's printer searches.
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Helpers/ProgrammingError.h"
#include "Services/Tasks/Search/PPLSearchTask.h"
#include "Services/Tasks/Search/SearchArguments.h"
#include "Services/Tasks/Search/SearchResultsAggregationTask.h"
#include "Services/Tasks/Search/ServiceCleanupTask.h"
#include "Services/Tasks/Search/WifiSearchTask.h"

namespace lumora {

// Builds one search task per directory and an aggregation that depends on all of them. For a
// nearby search over "PPL" and "WIFI", the PPL search waits for the clean-up, the Wi-Fi search can
// start at once, and the aggregation runs after both searches.
void KVLumoraService::directorySearch(const std::shared_ptr<SearchArguments>& request) {
    if (!request) {
        throw ProgrammingError("InvalidArgument", "Invalid argument provided. The arguments can not be nil.");
    }
    auto aggregationExecutor =
        Task::taskExecutorForThisTaskWithArguments<SearchResultsAggregationTask>(request);
    auto aggregation = aggregationExecutor->taskAs<SearchResultsAggregationTask>();
    auto cleanupExecutor = Task::taskExecutorForThisTask<ServiceCleanupTask>();

    // An empty list means all active directories. They are written into the caller's request
    // itself, before any search is queued, because the request is only read after that.
    if (request->directories().empty()) request->setDirectories(GetDirectoriesForSearch());

    bool searched = false;
    for (const auto& directory : request->directories()) {
        if (!directory) continue;
        std::shared_ptr<TaskExecutor> search;
        if (directory->isWIFI()) {
            search = Task::taskExecutorForThisTaskWithArguments<WifiSearchTask>(request);
            auto task = search->taskAs<WifiSearchTask>();
            task->setDirectory(directory);
            task->setSearchDelegate(aggregation);
            task->setAggregationTask(aggregation);
            // The browser is made only when the task calls this function, not while the search is
            // set up. The function holds a plain `this`, so the facade must outlive the task.
            task->setBrowserMaker([this] { return getWifiServiceBrowser(); });
        } else {
            search = Task::taskExecutorForThisTaskWithArguments<PPLSearchTask>(request);
            auto task = search->taskAs<PPLSearchTask>();
            task->setDirectory(directory);
            task->setSearchDelegate(aggregation);
            task->setAggregationTask(aggregation);
            // The nearby results replace the services nothing keeps; the
            // local printers are not cleaned up, so the Wi-Fi search need
            // not wait.
            if (request->nearBy()) search->addDependency(cleanupExecutor);
        }
        // Linked before the search is queued, so the aggregation cannot miss one that finishes
        // quickly.
        aggregationExecutor->addDependency(search);
        directorySearchQueue().addOperation(search);
        searched = true;
    }
    // With no directory to search, neither the clean-up nor the aggregation is queued, and the
    // executors made above are dropped.
    if (!searched) return;
    // The clean-up may be queued after the searches that need it, since their dependency on it was
    // set before they were queued. Without a nearby search nothing depends on it and it is not
    // queued.
    if (request->nearBy()) directorySearchQueue().addOperation(cleanupExecutor);
    directorySearchQueue().addOperation(aggregationExecutor);
}

// Cancels through the task where there is one; only an operation without a task is cancelled
// directly. Aggregations are in the same queue, so they are cancelled too.
void KVLumoraService::cancelSearchs() {
    for (const auto& operation : directorySearchQueue().operations()) {
        if (auto executor = std::dynamic_pointer_cast<TaskExecutor>(operation);
            executor && executor->task()) {
            executor->task()->cancel();
        } else {
            operation->cancel();
        }
    }
}

// The tag must match exactly, and a request without a tag is left alone. Since searches and
// aggregation share one request, a match cancels the whole search.
void KVLumoraService::cancelSearchsWithTag(const std::string& tag) {
    for (const auto& operation : directorySearchQueue().operations()) {
        auto executor = std::dynamic_pointer_cast<TaskExecutor>(operation);
        auto task = executor ? executor->task() : nullptr;
        // The request is shared by the search tasks and their aggregation
        // and only read once queued, so its tag can be read here.
        auto request = task ? task->argumentsAs<SearchArguments>() : nullptr;
        if (request && request->tag() == std::optional<std::string>(tag)) task->cancel();
    }
}

// Gives the directories in the fixed order ENTERPRISE, PPL, WIFI, leaving out those that are
// missing or not active. The result may be empty.
std::vector<std::shared_ptr<LMDirectory>> KVLumoraService::GetDirectoriesForSearch() const {
    std::vector<std::shared_ptr<LMDirectory>> directories;
    for (const char* type : {"ENTERPRISE", "PPL", "WIFI"}) {
        auto directory = DataAccessHelper::getDirectoryOfType(type);
        if (CheckIfDirectoryIsActive(directory)) directories.push_back(std::move(directory));
    }
    return directories;
}

// Active means an account with a non-empty user tag and the activated flag set; a flag that was
// never stored counts as not activated.
bool KVLumoraService::CheckIfDirectoryIsActive(const std::shared_ptr<LMDirectory>& directory) {
    const auto account = directory ? directory->UserAccount() : nullptr;
    if (!account) return false;
    const auto tag = account->UserTag();
    return tag && !tag->empty() && account->IsActivated().value_or(false);
}

std::unique_ptr<platform::NetServiceBrowser> KVLumoraService::getWifiServiceBrowser() const {
    std::function<std::unique_ptr<platform::NetServiceBrowser>()> maker;
    {
        // The maker is copied under the lock and called after it is released, so a maker that
        // itself sets a new maker does not block on this lock.
        std::lock_guard lock(fieldsMutex_);
        maker = wifiServiceBrowserMaker_;
    }
    return maker ? maker() : platform::NetServiceBrowser::makeDefault();
}

// Affects only browsers made from now on; an empty function brings back the default browser.
void KVLumoraService::setWifiServiceBrowserMaker(
    std::function<std::unique_ptr<platform::NetServiceBrowser>()> maker) {
    std::lock_guard lock(fieldsMutex_);
    wifiServiceBrowserMaker_ = std::move(maker);
}

}  // namespace lumora
