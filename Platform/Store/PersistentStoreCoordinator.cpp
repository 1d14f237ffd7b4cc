/*
 * Makes the single attempt to attach a store and hands out primary keys from one counter per
 * entity. The mutex behind lockStore guards the store, its path and the counters. It is not
 * recursive, so a caller already holding that lock must not call addStore, hasStore, storePath or
 * nextKey.
 */
#include "Platform/Store/PersistentStoreCoordinator.h"

#include "Platform/Store/SqliteStore.h"

namespace platform {

// Counters start at 1 because key 0 means "no object".
PersistentStoreCoordinator::PersistentStoreCoordinator(std::shared_ptr<const ManagedObjectModel> model)
    : model_(std::move(model)), nextKeys_(model_->entities().size(), 1) {
    if (!model_->finalized()) throw std::logic_error("the model must be finalised before use");
}

// Defined here because the unique_ptr needs the complete SqliteStore type to destroy it.
PersistentStoreCoordinator::~PersistentStoreCoordinator() = default;

StoreOpenOutcome PersistentStoreCoordinator::addStore(const std::filesystem::path& file, StoreError* error) {
    auto lock = lockStore();
    if (attempted_) {
        if (error)
            *error = StoreError{kStoreErrorDomain, kStoreErrorInvalidRequest, "a store was already added"};
        return store_ ? StoreOpenOutcome::Opened : StoreOpenOutcome::Unavailable;
    }
    // Set before opening, so a failed attempt also counts and is not repeated.
    attempted_ = true;
    path_ = file;
    StoreOpenOutcome outcome;
    store_ = SqliteStore::open(file, *model_, outcome, error);
    if (store_) {
        // New keys continue after the stored ones: if the highest key is 41, the next is 42.
        for (const auto& e : model_->entities()) nextKeys_[e->index()] = store_->maxKey(*e) + 1;
    }
    return outcome;
}

bool PersistentStoreCoordinator::hasStore() const {
    auto lock = lockStore();
    return store_ != nullptr;
}

std::filesystem::path PersistentStoreCoordinator::storePath() const {
    auto lock = lockStore();
    return path_;
}

bool PersistentStoreCoordinator::storeNeedsMigration(const std::filesystem::path& file,
                                                     const ManagedObjectModel& model) {
    auto version = SqliteStore::readVersion(file, model);
    return !version || *version != model.version();
}

// A key handed out is not taken back, so an object that is never saved leaves a gap. An entity
// index outside the model throws std::out_of_range.
std::int64_t PersistentStoreCoordinator::nextKey(std::uint32_t entity) {
    auto lock = lockStore();
    return nextKeys_.at(entity)++;
}

}  // namespace platform
