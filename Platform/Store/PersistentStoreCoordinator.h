#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/Store/ManagedObjectModel.h"
#include "Platform/Store/StoreError.h"

namespace platform {

class SqliteStore;

// How opening the store file went.
enum class StoreOpenOutcome {
    Created,     // no file: a new empty store
    Opened,      // a store of the current schema version
    Migrated,    // a store of an older version, brought up to date in place
    SetAside,    // not a store of ours, damaged, or of a newer version: moved
                 // aside (name + ".unreadable"); no store in this run
    Unavailable  // could not be opened for a passing reason (locked, no
                 // permission, disk full): the file is left as it is; no store
                 // in this run
};

// The one owner of the store file of a process. Every data context works
// through it; it serialises their access to the SQLite connection.
class PersistentStoreCoordinator : public std::enable_shared_from_this<PersistentStoreCoordinator> {
public:
    explicit PersistentStoreCoordinator(std::shared_ptr<const ManagedObjectModel> model);
    ~PersistentStoreCoordinator();
    PersistentStoreCoordinator(const PersistentStoreCoordinator&) = delete;
    PersistentStoreCoordinator& operator=(const PersistentStoreCoordinator&) = delete;

    // Opens (creating or migrating) the store at the path; the folder is made
    // private to the user (0700) and the file 0600. Only the first call may
    // attach a store.
    StoreOpenOutcome addStore(const std::filesystem::path& file, StoreError* error = nullptr);
    bool hasStore() const;
    std::filesystem::path storePath() const;

    const ManagedObjectModel& model() const { return *model_; }
    std::shared_ptr<const ManagedObjectModel> sharedModel() const { return model_; }

    // YES when opening the file would have to migrate it (also when there is
    // no readable file); the file is only read.
    static bool storeNeedsMigration(const std::filesystem::path& file, const ManagedObjectModel& model);

    // A new primary key for an entity, unique in this store for the run.
    std::int64_t nextKey(std::uint32_t entity);

    // For data contexts: the connection, used only while holding lock().
    std::unique_lock<std::mutex> lockStore() const { return std::unique_lock<std::mutex>(mutex_); }
    SqliteStore* store() const { return store_.get(); }

private:
    std::shared_ptr<const ManagedObjectModel> model_;
    mutable std::mutex mutex_;
    std::unique_ptr<SqliteStore> store_;
    std::filesystem::path path_;
    std::vector<std::int64_t> nextKeys_;
    bool attempted_ = false;
};

}  // namespace platform
