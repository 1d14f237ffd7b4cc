#include "App/Shell/SavedDataMerge.h"

#include "Platform/Store/ManagedObjectContext.h"

namespace lumora {

SavedDataMerge::SavedDataMerge(std::shared_ptr<std::recursive_mutex> lock) : lock_(std::move(lock)) {
    if (!lock_) lock_ = std::make_shared<std::recursive_mutex>();
}

SavedDataMerge::~SavedDataMerge() {
    stopObserving();
}

void SavedDataMerge::startObserving() {
    if (token_ != 0) return;
    token_ = platform::SaveNotificationCenter::shared().addObserver(
        [this, token = reports_.token()](const platform::SaveNotification& n) {
            // The saving thread waits until the main thread holds the report;
            // the saving thread never holds this object, so it never ends
            // on a worker.
            token.send([this, &n] { queue(n); });
        });
}

void SavedDataMerge::stopObserving() {
    if (token_ == 0) return;
    platform::SaveNotificationCenter::shared().removeObserver(token_);
    token_ = 0;
}

void SavedDataMerge::queue(const platform::SaveNotification& notification) {
    pending_.push_back(notification);
}

std::size_t SavedDataMerge::mergeInto(platform::ManagedObjectContext& main) {
    if (pending_.empty()) return 0;
    std::lock_guard guard(*lock_);
    // Taken out first: a merge that throws still leaves the queue empty.
    auto reports = std::move(pending_);
    pending_.clear();
    std::size_t merged = 0;
    const auto& coordinator = main.persistentStoreCoordinator();
    for (const auto& report : reports) {
        if (!report.coordinator || report.coordinator != coordinator) continue;
        main.mergeChangesFromContextDidSaveNotification(report);
        ++merged;
    }
    return merged;
}

}  // namespace lumora
