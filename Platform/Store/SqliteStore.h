#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Store/ManagedObjectModel.h"
#include "Platform/Store/PersistentStoreCoordinator.h"
#include "Platform/Store/SlotValues.h"
#include "Platform/Store/StoreError.h"
#include "Platform/Store/StoreValue.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// The SQLite file under the coordinator: one table per entity (key column
// "_pk", one column per attribute, one per key the entity holds, with its
// foreign key), one join table per relationship that keeps its links there
// ("source" and "destination" keys, the pair its primary key, a row
// leaving with either end), the table "_metadata" with the model's
// identifier and version, and the schema migration. Not thread-safe: the
// coordinator's mutex guards every call.
class SqliteStore {
public:
    using Row = StoredRow;

    // Opens, creates or migrates the store; nothing when the outcome is
    // SetAside or Unavailable.
    static std::unique_ptr<SqliteStore> open(const std::filesystem::path& file,
                                             const ManagedObjectModel& model, StoreOpenOutcome& outcome,
                                             StoreError* error);
    // The version written in the file; nothing when it is not a store of
    // this model (or cannot be read). readFailed tells a file that could not
    // be read for a passing reason (locked, I/O error) from a foreign one.
    static std::optional<int> readVersion(const std::filesystem::path& file, const ManagedObjectModel& model,
                                          bool* readFailed = nullptr);

    ~SqliteStore();
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    // Rows of the entity (alias t0, with the joins given) that meet `where`.
    bool select(const EntityDescription& entity, const std::string& joins, const std::string& where,
                const std::vector<Value>& bindings, std::size_t limit,
                const std::function<void(Row&&)>& onRow, StoreError* error);
    std::optional<Row> selectRow(const EntityDescription& entity, std::int64_t key);
    bool rowExists(const EntityDescription& entity, std::int64_t key);
    std::int64_t maxKey(const EntityDescription& entity);

    bool begin(StoreError* error);
    bool commit(StoreError* error);
    // For crash tests only: called inside every save's transaction, its rows
    // written, just before the commit, with the connection that wrote them
    // (a test may read the uncommitted rows, or end the process there).
    // Null, the default, calls nothing.
    using CommitProbe = void (*)(sqlite3* connection);
    static void setCommitProbeForTests(CommitProbe probe);
    void rollback();
    bool insertRow(const EntityDescription& entity, std::int64_t key, const SlotValues& slots,
                   StoreError* error);
    // Writes the slots marked changed.
    bool updateRow(const EntityDescription& entity, std::int64_t key, const SlotValues& slots,
                   StoreError* error);
    bool deleteRow(const EntityDescription& entity, std::int64_t key, StoreError* error);

    // Rows of `entity` linked to the row `otherKey` through a join table:
    // the sources of its links when rowsAreSources, else the destinations.
    bool selectLinked(const EntityDescription& entity, const std::string& joinTable, bool rowsAreSources,
                      std::int64_t otherKey, const std::function<void(Row&&)>& onRow, StoreError* error);
    // Adds a link (kept once however often it is added) or removes it.
    bool writeLink(const std::string& joinTable, std::int64_t source, std::int64_t destination, bool linked,
                   StoreError* error);

    // The column names of an entity's slots, in slot order.
    static std::vector<std::string> slotColumns(const EntityDescription& entity);

private:
    // The statements every entity uses row by row, prepared on first use
    // and kept (owned by statements_).
    struct EntityStatements {
        sqlite3_stmt* insert = nullptr;
        sqlite3_stmt* byKey = nullptr;
        sqlite3_stmt* exists = nullptr;
        sqlite3_stmt* remove = nullptr;
    };

    SqliteStore(sqlite3* db, const ManagedObjectModel& model);
    sqlite3_stmt* statement(const std::string& sql, StoreError* error);
    // The entity's statement in `slot`, prepared from `sql` the first time.
    sqlite3_stmt* entityStatement(sqlite3_stmt*& slot, const std::string& sql, StoreError* error);
    bool runSelect(sqlite3_stmt* st, const EntityDescription& entity, const std::function<void(Row&&)>& onRow,
                   StoreError* error);
    bool exec(const std::string& sql, StoreError* error);
    bool createOrMigrateSchema(bool fresh, StoreError* error);
    bool createJoinTable(const EntityDescription& entity, const RelationshipDescription& relationship,
                         bool fresh, StoreError* error);
    std::optional<std::set<std::string>> columnsOf(const std::string& table, StoreError* error);
    Row readRow(sqlite3_stmt* st, const EntityDescription& entity) const;
    StoreError fail(const std::string& what) const;

    sqlite3* db_;
    const ManagedObjectModel& model_;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
    std::vector<std::string> selectPrefix_;  // per entity: "SELECT cols FROM table AS t0"
    std::vector<std::string> insertSql_;     // per entity: every column, the key first
    std::vector<EntityStatements> entityStatements_;
    // Selects by entity, condition and limit (the condition alone is far
    // shorter than the whole statement, which names every column).
    std::unordered_map<std::string, sqlite3_stmt*> selects_;
    std::string selectKey_;  // kept to spare an allocation per select
};

}  // namespace platform
