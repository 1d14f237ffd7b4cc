#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Store/ObjectId.h"

namespace platform {

class ManagedObjectContext;
class PersistentStoreCoordinator;

// The report of one successful save: which context saved (for identity
// only; it may be gone by the time the report is read), over which
// coordinator, and the identifiers of the rows it inserted, updated and
// deleted. Only identifiers travel, so the report may cross threads.
struct SaveNotification {
    const ManagedObjectContext* context = nullptr;
    std::shared_ptr<PersistentStoreCoordinator> coordinator;
    std::vector<ObjectId> inserted;
    std::vector<ObjectId> updated;
    std::vector<ObjectId> deleted;
};

// Process-wide did-save notification of every data context. Observers are
// called on the saving thread, after the save's transaction committed and
// without any store lock held.
class SaveNotificationCenter {
public:
    using Observer = std::function<void(const SaveNotification&)>;
    using Token = std::uint64_t;

    static SaveNotificationCenter& shared();

    Token addObserver(Observer observer);
    void removeObserver(Token token);
    void post(const SaveNotification& notification);

private:
    std::mutex mutex_;
    Token next_ = 1;
    std::vector<std::pair<Token, std::shared_ptr<Observer>>> observers_;
};

}  // namespace platform
