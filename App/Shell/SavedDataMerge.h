#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "App/Kit/Threads/BackgroundAction.h"
#include "Platform/Store/SaveNotification.h"

namespace platform {
class ManagedObjectContext;
}

namespace lumora {

// Collects the report of every save of the object store and merges the
// collected reports into the main data context when asked, under one lock
// that screens also hold while they read stored objects for display.
//
// A report is queued on the main thread while the saving thread waits, so
// the main thread must never wait for a thread that may be saving; a save
// made on the main thread queues its report at once. The queue and the
// merge are main-thread only.
class SavedDataMerge : public std::enable_shared_from_this<SavedDataMerge> {
public:
    explicit SavedDataMerge(std::shared_ptr<std::recursive_mutex> lock);
    ~SavedDataMerge();
    SavedDataMerge(const SavedDataMerge&) = delete;
    SavedDataMerge& operator=(const SavedDataMerge&) = delete;

    // Observes every data context's did-save report (once; again after
    // stopObserving). Reports that arrive once this object is gone are
    // dropped.
    void startObserving();
    void stopObserving();
    bool isObserving() const { return token_ != 0; }

    // Appends one report (main thread).
    void queue(const platform::SaveNotification& notification);
    const std::vector<platform::SaveNotification>& pending() const { return pending_; }

    // Merges the queued reports into `main` in the order of the saves and
    // empties the queue; reports of another coordinator are dropped. An
    // empty queue takes no lock. Answers how many reports were merged.
    std::size_t mergeInto(platform::ManagedObjectContext& main);

    std::recursive_mutex& lock() const { return *lock_; }

private:
    std::shared_ptr<std::recursive_mutex> lock_;
    std::vector<platform::SaveNotification> pending_;
    platform::SaveNotificationCenter::Token token_ = 0;
    // Brings each saving thread's report to the main thread while this
    // object lives.
    BackgroundAction reports_;
};

}  // namespace lumora
