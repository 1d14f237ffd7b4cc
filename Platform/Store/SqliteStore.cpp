#include "Platform/Store/SqliteStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>
#include <system_error>

namespace platform {

namespace {

namespace fs = std::filesystem;

const char* sqlType(AttributeType t) {
    switch (t) {
        case AttributeType::String:
            return "TEXT";
        case AttributeType::Double:
            return "REAL";
        default:
            return "INTEGER";
    }
}

// Damaged or foreign files are set aside; every other failure is taken as
// passing (locked, no permission, disk full, out of memory) and leaves the
// file alone, so that the data is there at the next start.
bool isDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::int64_t toNanos(StoreDate d) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(d.time_since_epoch()).count();
}

// Texts are bound without a copy: every caller steps the statement while the
// value lives and clears the bindings before it returns (finish).
void bindValue(sqlite3_stmt* st, int index, const Value& v) {
    if (auto* s = std::get_if<std::string>(&v)) {
        sqlite3_bind_text(st, index, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
    } else if (auto* i = std::get_if<std::int64_t>(&v)) {
        sqlite3_bind_int64(st, index, *i);
    } else if (auto* d = std::get_if<double>(&v)) {
        sqlite3_bind_double(st, index, *d);
    } else if (auto* b = std::get_if<bool>(&v)) {
        sqlite3_bind_int(st, index, *b ? 1 : 0);
    } else if (auto* t = std::get_if<StoreDate>(&v)) {
        sqlite3_bind_int64(st, index, toNanos(*t));
    } else {
        sqlite3_bind_null(st, index);
    }
}

std::string onDelete(const ManagedObjectModel& model, const RelationshipDescription& r) {
    if (r.inverseIndex == SIZE_MAX) return "SET NULL";
    const auto& inverse = model.entity(r.destinationIndex).relationships()[r.inverseIndex];
    return inverse.deleteRule == DeleteRule::Cascade ? "CASCADE" : "SET NULL";
}

std::string columnDefinition(const ManagedObjectModel& model, const EntityDescription& e, std::size_t slot) {
    if (slot < e.attributes().size()) {
        const auto& a = e.attributes()[slot];
        return sqlName(a.name) + " " + sqlType(a.type);
    }
    const auto& r = e.relationships()[e.relationshipOfSlot(slot)];
    return sqlName(r.name) + " INTEGER REFERENCES " + sqlName(model.entity(r.destinationIndex).name()) +
           "(\"_pk\") ON DELETE " + onDelete(model, r) + " DEFERRABLE INITIALLY DEFERRED";
}

// Makes a statement ready for its next use: reset, and every parameter
// back to NULL, so that no bound text outlives its value.
void finish(sqlite3_stmt* st) {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
}

// SQLite's page cache takes its pages from one block of memory kept for the
// whole run rather than from the heap, page by page. A large save (ten
// thousand jobs) fills the heap with its objects first; its pages then grew
// the heap, which was handed back to the system once the context was gone
// and grown again by the next save, page fault by page fault, each many
// times dearer than writing the page. A block that stays costs each page's
// fault once. Pages beyond it (a store larger than its working set, several
// connections at once) come from the heap as before. The block must be
// handed over before SQLite starts: this runs as the program loads, before
// any thread; when something started SQLite earlier, SQLite keeps its
// own way.
class PageCachePool {
public:
    PageCachePool() {
        int header = 0;
        if (sqlite3_config(SQLITE_CONFIG_PCACHE_HDRSZ, &header) != SQLITE_OK) return;
        const int line = kPageSize + header;
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, pool_, line, static_cast<int>(sizeof(pool_)) / line);
    }

private:
    static constexpr int kPageSize = 4096;  // SQLite's default, which the store keeps
    // 4 MiB: the pages a large save writes (ten thousand jobs with their
    // files write about 600), untouched (and so not taken) until used.
    alignas(64) static inline unsigned char pool_[4 << 20];
};
const PageCachePool pageCachePool;

void setAside(const fs::path& file) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::path from = file.string() + suffix;
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, file.string() + ".unreadable" + suffix, ec);
        if (ec) fs::remove(from, ec);
    }
}

}  // namespace

std::vector<std::string> SqliteStore::slotColumns(const EntityDescription& e) {
    std::vector<std::string> cols;
    for (const auto& a : e.attributes()) cols.push_back(a.name);
    for (std::size_t s = e.attributes().size(); s < e.slotCount(); ++s)
        cols.push_back(e.relationships()[e.relationshipOfSlot(s)].name);
    return cols;
}

SqliteStore::SqliteStore(sqlite3* db, const ManagedObjectModel& model)
    : db_(db), model_(model), entityStatements_(model.entities().size()) {
    for (const auto& e : model.entities()) {
        std::string sql = "SELECT t0.\"_pk\"";
        std::string insert = "INSERT INTO " + sqlName(e->name()) + " (\"_pk\"";
        std::string marks = "?";
        for (const auto& c : slotColumns(*e)) {
            sql += ", t0." + sqlName(c);
            insert += ", " + sqlName(c);
            marks += ", ?";
        }
        selectPrefix_.push_back(sql + " FROM " + sqlName(e->name()) + " AS t0");
        insertSql_.push_back(insert + ") VALUES (" + marks + ")");
    }
}

SqliteStore::~SqliteStore() {
    for (auto& [sql, st] : statements_) sqlite3_finalize(st);
    for (auto& [key, st] : selects_) sqlite3_finalize(st);
    sqlite3_close_v2(db_);
}

StoreError SqliteStore::fail(const std::string& what) const {
    return StoreError{kStoreErrorDomain, sqlite3_extended_errcode(db_), what + ": " + sqlite3_errmsg(db_)};
}

sqlite3_stmt* SqliteStore::statement(const std::string& sql, StoreError* error) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) {
        sqlite3_reset(it->second);
        return it->second;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
        if (error) *error = fail("prepare");
        return nullptr;
    }
    statements_.emplace(sql, st);
    return st;
}

sqlite3_stmt* SqliteStore::entityStatement(sqlite3_stmt*& slot, const std::string& sql, StoreError* error) {
    if (!slot) slot = statement(sql, error);
    return slot;
}

bool SqliteStore::exec(const std::string& sql, StoreError* error) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        if (error)
            *error = StoreError{kStoreErrorDomain, sqlite3_extended_errcode(db_),
                                message ? message : "exec failed"};
        sqlite3_free(message);
        return false;
    }
    return true;
}

std::unique_ptr<SqliteStore> SqliteStore::open(const fs::path& file, const ManagedObjectModel& model,
                                               StoreOpenOutcome& outcome, StoreError* error) {
    outcome = StoreOpenOutcome::Unavailable;
    std::error_code ec;
    fs::path dir = file.parent_path();
    if (!dir.empty()) {
        fs::create_directories(dir, ec);
        ::chmod(dir.c_str(), 0700);
    }
    bool fresh = !fs::exists(file, ec);
    if (fresh) {
        int fd = ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (error)
                *error = StoreError{kStoreErrorDomain, SQLITE_CANTOPEN,
                                    std::string("create: ") + std::strerror(errno)};
            return nullptr;
        }
        ::close(fd);
    } else if (!fs::is_regular_file(file, ec)) {
        if (error) *error = StoreError{kStoreErrorDomain, SQLITE_CANTOPEN, "the store path is not a file"};
        return nullptr;
    } else {
        ::chmod(file.c_str(), 0600);
    }

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        if (error) *error = StoreError{kStoreErrorDomain, rc, db ? sqlite3_errmsg(db) : "open failed"};
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    std::unique_ptr<SqliteStore> store(new SqliteStore(db, model));

    auto giveUp = [&](const StoreError& e) -> std::unique_ptr<SqliteStore> {
        if (error) *error = e;
        bool damaged = isDamage(e.code);
        store.reset();
        if (damaged) {
            setAside(file);
            outcome = StoreOpenOutcome::SetAside;
        }
        return nullptr;
    };

    StoreError e;
    // Write-ahead logging: a process killed in a save leaves the last
    // committed state; NORMAL sync keeps that promise for crashes of the
    // process (not of the machine) at a fraction of the cost. It is switched
    // on only once the file is known to be ours: switching it rewrites the
    // file header, and a file that is set aside must stay as it was found.
    // A page cache of up to 32 MiB (taken only as pages are read): with
    // SQLite's 2 MiB a reconcile of thousands of rows reads the same index
    // pages from the file again for every row.
    const char* kPragmas =
        "PRAGMA foreign_keys=ON; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA "
        "cache_size=-32768;";
    sqlite3_stmt* st = store->statement("SELECT count(*) FROM sqlite_master", &e);
    if (!st) return giveUp(e);
    if (sqlite3_step(st) != SQLITE_ROW) return giveUp(store->fail("read schema"));
    bool empty = sqlite3_column_int64(st, 0) == 0;
    sqlite3_reset(st);

    if (empty) {
        if (!store->exec(kPragmas, &e)) return giveUp(e);
        if (!store->createOrMigrateSchema(true, &e)) return giveUp(e);
        outcome = StoreOpenOutcome::Created;
        return store;
    }
    store.reset();
    bool readFailed = false;
    auto version = readVersion(file, model, &readFailed);
    if (!version && readFailed) {
        // The file could not be read just now (another holder locked it, an
        // I/O error): that says nothing about whose file it is.
        if (error)
            *error = StoreError{kStoreErrorDomain, SQLITE_BUSY, "the store file cannot be read for now"};
        return nullptr;
    }
    if (!version || *version > model.version()) {
        // Not a store of this model, or one written by a newer version that
        // this one cannot read.
        setAside(file);
        outcome = StoreOpenOutcome::SetAside;
        if (error)
            *error = StoreError{kStoreErrorDomain, SQLITE_NOTADB,
                                "the store file is not readable by this version"};
        return nullptr;
    }
    rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        if (error) *error = StoreError{kStoreErrorDomain, rc, db ? sqlite3_errmsg(db) : "open failed"};
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    store.reset(new SqliteStore(db, model));
    if (!store->exec(kPragmas, &e)) return giveUp(e);
    if (*version < model.version()) {
        if (!store->createOrMigrateSchema(false, &e)) return giveUp(e);
        outcome = StoreOpenOutcome::Migrated;
    } else {
        outcome = StoreOpenOutcome::Opened;
    }
    return store;
}

std::optional<int> SqliteStore::readVersion(const fs::path& file, const ManagedObjectModel& model,
                                            bool* readFailed) {
    if (readFailed) *readFailed = false;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    sqlite3* db = nullptr;
    std::optional<int> version;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const char* sql =
            "SELECT (SELECT value FROM \"_metadata\" WHERE key='identifier'),"
            " (SELECT value FROM \"_metadata\" WHERE key='version')";
        rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const auto* id = sqlite3_column_text(st, 0);
            if (id && model.identifier() == reinterpret_cast<const char*>(id) &&
                sqlite3_column_type(st, 1) != SQLITE_NULL)
                version = sqlite3_column_int(st, 1);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    // A missing table ("no such table", SQLITE_ERROR) or damage means the
    // file is not a store of ours; any other failure is passing.
    int primary = rc & 0xff;
    if (readFailed && rc != SQLITE_ROW && primary != SQLITE_ERROR && !isDamage(rc)) *readFailed = true;
    return version;
}

bool SqliteStore::createOrMigrateSchema(bool fresh, StoreError* error) {
    if (!exec("BEGIN IMMEDIATE", error)) return false;
    auto abort = [&] {
        exec("ROLLBACK", nullptr);
        return false;
    };
    if (fresh && !exec("CREATE TABLE \"_metadata\" (\"key\" TEXT PRIMARY KEY, \"value\" TEXT)", error))
        return abort();
    for (const auto& e : model_.entities()) {
        std::set<std::string> existing;
        if (!fresh) {
            auto columns = columnsOf(e->name(), error);
            if (!columns) return abort();
            existing = std::move(*columns);
        }
        if (existing.empty()) {
            std::string sql = "CREATE TABLE " + sqlName(e->name()) + " (\"_pk\" INTEGER PRIMARY KEY";
            for (std::size_t s = 0; s < e->slotCount(); ++s) sql += ", " + columnDefinition(model_, *e, s);
            if (!exec(sql + ")", error)) return abort();
        } else {
            // Inferred mapping: columns the older version lacked are added
            // empty; columns this version dropped stay unused.
            auto cols = slotColumns(*e);
            for (std::size_t s = 0; s < cols.size(); ++s) {
                if (existing.count(cols[s])) continue;
                if (!exec("ALTER TABLE " + sqlName(e->name()) + " ADD COLUMN " +
                              columnDefinition(model_, *e, s),
                          error))
                    return abort();
            }
        }
        auto cols = slotColumns(*e);
        for (std::size_t s = 0; s < cols.size(); ++s) {
            bool indexed = s >= e->attributes().size() || e->attributes()[s].indexed;
            if (!indexed) continue;
            std::string index = sqlName(e->name() + "__" + cols[s]);
            if (!exec("CREATE INDEX IF NOT EXISTS " + index + " ON " + sqlName(e->name()) + "(" +
                          sqlName(cols[s]) + ")",
                      error))
                return abort();
        }
    }
    // After every entity table: a join table's keys refer to two of them.
    for (const auto& e : model_.entities())
        for (const auto& r : e->relationships())
            if (r.joined() && r.joinSource && !createJoinTable(*e, r, fresh, error)) return abort();
    sqlite3_stmt* st = statement("INSERT OR REPLACE INTO \"_metadata\" (key, value) VALUES (?, ?)", error);
    if (!st) return abort();
    for (auto [key, value] : {std::pair<std::string, std::string>{"identifier", model_.identifier()},
                              {"version", std::to_string(model_.version())}}) {
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, value.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE) {
            if (error) *error = fail("write metadata");
            return abort();
        }
    }
    sqlite3_reset(st);
    return exec("COMMIT", error) || abort();
}

std::optional<std::set<std::string>> SqliteStore::columnsOf(const std::string& table, StoreError* error) {
    sqlite3_stmt* st = statement("PRAGMA table_info(" + sqlName(table) + ")", error);
    if (!st) return std::nullopt;
    std::set<std::string> columns;
    while (sqlite3_step(st) == SQLITE_ROW)
        columns.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_reset(st);
    return columns;
}

bool SqliteStore::createJoinTable(const EntityDescription& e, const RelationshipDescription& r, bool fresh,
                                  StoreError* error) {
    const auto& dest = model_.entity(r.destinationIndex);
    const std::string table = sqlName(r.joinTable);
    auto key = [](const EntityDescription& to) {
        return " INTEGER NOT NULL REFERENCES " + sqlName(to.name()) +
               "(\"_pk\") ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED";
    };
    if (!exec("CREATE TABLE IF NOT EXISTS " + table + " (\"source\"" + key(e) + ", \"destination\"" +
                  key(dest) + ", PRIMARY KEY (\"source\", \"destination\")) WITHOUT ROWID",
              error) ||
        !exec("CREATE INDEX IF NOT EXISTS " + sqlName(r.joinTable + "__destination") + " ON " + table +
                  " (\"destination\", \"source\")",
              error))
        return false;
    if (fresh || r.inverseIndex != SIZE_MAX) return true;
    // Up to version 2 a to-many without an inverse kept its link as a key
    // column "_<entity>_<relationship>" on the destination row, which could
    // name one owner only. Its links move here; the column is emptied (it
    // stays, unused) so that a later migration finds nothing to move again.
    const std::string oldColumn = "_" + e.name() + "_" + r.name;
    auto columns = columnsOf(dest.name(), error);
    if (!columns) return false;
    if (!columns->count(oldColumn)) return true;
    const std::string column = sqlName(oldColumn), destTable = sqlName(dest.name());
    return exec("INSERT OR IGNORE INTO " + table + " (\"source\", \"destination\") SELECT t." + column +
                    ", t.\"_pk\" FROM " + destTable + " AS t WHERE t." + column +
                    " IN (SELECT \"_pk\" FROM " + sqlName(e.name()) + ")",
                error) &&
           exec("UPDATE " + destTable + " SET " + column + " = NULL WHERE " + column + " IS NOT NULL",
                error) &&
           exec("DROP INDEX IF EXISTS " + sqlName(dest.name() + "__" + oldColumn), error);
}

SqliteStore::Row SqliteStore::readRow(sqlite3_stmt* st, const EntityDescription& e) const {
    Row row{sqlite3_column_int64(st, 0), SlotValues(e.slotCount())};
    // Only the columns that hold something become values: count them first,
    // for one allocation of the right size.
    const int columns = static_cast<int>(e.slotCount()) + 1;
    std::size_t present = 0;
    for (int col = 1; col < columns; ++col)
        if (sqlite3_column_type(st, col) != SQLITE_NULL) ++present;
    row.values.reserve(present);
    for (std::size_t s = 0; s < e.slotCount(); ++s) {
        int col = static_cast<int>(s) + 1;
        if (sqlite3_column_type(st, col) == SQLITE_NULL) continue;
        AttributeType type = s < e.attributes().size() ? e.attributes()[s].type : AttributeType::Integer;
        switch (type) {
            case AttributeType::String: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
                row.values.appendStored(
                    s, std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(st, col))));
                break;
            }
            case AttributeType::Integer:
                row.values.appendStored(s, static_cast<std::int64_t>(sqlite3_column_int64(st, col)));
                break;
            case AttributeType::Double:
                row.values.appendStored(s, sqlite3_column_double(st, col));
                break;
            case AttributeType::Boolean:
                row.values.appendStored(s, sqlite3_column_int64(st, col) != 0);
                break;
            case AttributeType::Date:
                row.values.appendStored(s, StoreDate(std::chrono::duration_cast<StoreDate::duration>(
                                               std::chrono::nanoseconds(sqlite3_column_int64(st, col)))));
                break;
        }
    }
    return row;
}

bool SqliteStore::select(const EntityDescription& e, const std::string& joins, const std::string& where,
                         const std::vector<Value>& bindings, std::size_t limit,
                         const std::function<void(Row&&)>& onRow, StoreError* error) {
    selectKey_.assign(std::to_string(e.index()));
    selectKey_ += ':';
    selectKey_ += std::to_string(limit);
    selectKey_ += ':';
    selectKey_ += joins;
    selectKey_ += ':';
    selectKey_ += where;
    auto it = selects_.find(selectKey_);
    sqlite3_stmt* st = nullptr;
    if (it != selects_.end()) {
        st = it->second;
    } else {
        std::string sql = selectPrefix_.at(e.index()) + joins;
        if (!where.empty()) sql += " WHERE " + where;
        if (limit) sql += " LIMIT " + std::to_string(limit);
        if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
            if (error) *error = fail("prepare");
            return false;
        }
        selects_.emplace(selectKey_, st);
    }
    for (std::size_t i = 0; i < bindings.size(); ++i) bindValue(st, static_cast<int>(i) + 1, bindings[i]);
    return runSelect(st, e, onRow, error);
}

bool SqliteStore::runSelect(sqlite3_stmt* st, const EntityDescription& e,
                            const std::function<void(Row&&)>& onRow, StoreError* error) {
    int rc;
    std::vector<Row> rows;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) rows.push_back(readRow(st, e));
    finish(st);
    if (rc != SQLITE_DONE) {
        if (error) *error = fail("fetch " + e.name());
        return false;
    }
    for (auto& r : rows) onRow(std::move(r));
    return true;
}

std::optional<SqliteStore::Row> SqliteStore::selectRow(const EntityDescription& e, std::int64_t key) {
    sqlite3_stmt* st = entityStatement(entityStatements_[e.index()].byKey,
                                       selectPrefix_[e.index()] + " WHERE t0.\"_pk\" = ?", nullptr);
    if (!st) return std::nullopt;
    sqlite3_bind_int64(st, 1, key);
    std::optional<Row> found;
    runSelect(
        st, e, [&](Row&& r) { found = std::move(r); }, nullptr);
    return found;
}

bool SqliteStore::rowExists(const EntityDescription& e, std::int64_t key) {
    sqlite3_stmt* st = entityStatement(entityStatements_[e.index()].exists,
                                       "SELECT 1 FROM " + sqlName(e.name()) + " WHERE \"_pk\" = ?", nullptr);
    if (!st) return false;
    sqlite3_bind_int64(st, 1, key);
    bool exists = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_reset(st);
    return exists;
}

std::int64_t SqliteStore::maxKey(const EntityDescription& e) {
    sqlite3_stmt* st = statement("SELECT max(\"_pk\") FROM " + sqlName(e.name()), nullptr);
    if (!st) return 0;
    std::int64_t key = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_reset(st);
    return key;
}

bool SqliteStore::begin(StoreError* error) {
    return exec("BEGIN IMMEDIATE", error);
}
namespace {
std::atomic<SqliteStore::CommitProbe> commitProbe{nullptr};
}  // namespace
void SqliteStore::setCommitProbeForTests(CommitProbe probe) {
    commitProbe.store(probe);
}
bool SqliteStore::commit(StoreError* error) {
    if (const auto probe = commitProbe.load()) probe(db_);
    return exec("COMMIT", error);
}
void SqliteStore::rollback() {
    exec("ROLLBACK", nullptr);
}

bool SqliteStore::insertRow(const EntityDescription& e, std::int64_t key, const SlotValues& slots,
                            StoreError* error) {
    sqlite3_stmt* st = entityStatement(entityStatements_[e.index()].insert, insertSql_[e.index()], error);
    if (!st) return false;
    // Every parameter but the key is NULL between rows: only values are
    // bound, and only those are set back to NULL afterwards (clearing every
    // parameter of a wide table cost more than the few values of a row).
    sqlite3_bind_int64(st, 1, key);
    const auto& entries = slots.entries();
    for (const auto& entry : entries)
        if (!isNothing(entry.value)) bindValue(st, static_cast<int>(entry.slot) + 2, entry.value);
    int rc = sqlite3_step(st);
    // The reason is read before the values are unbound: a bind clears it.
    if (rc != SQLITE_DONE && error) *error = fail("insert into " + e.name());
    sqlite3_reset(st);
    for (const auto& entry : entries)
        if (!isNothing(entry.value)) sqlite3_bind_null(st, static_cast<int>(entry.slot) + 2);
    return rc == SQLITE_DONE;
}

bool SqliteStore::updateRow(const EntityDescription& e, std::int64_t key, const SlotValues& slots,
                            StoreError* error) {
    auto cols = slotColumns(e);
    std::string sql;
    std::vector<const Value*> values;
    for (const auto& entry : slots.entries()) {
        if (!entry.changed) continue;
        sql += (sql.empty() ? "" : ", ") + sqlName(cols[entry.slot]) + " = ?";
        values.push_back(&entry.value);
    }
    if (values.empty()) return true;
    sqlite3_stmt* st = statement("UPDATE " + sqlName(e.name()) + " SET " + sql + " WHERE \"_pk\" = ?", error);
    if (!st) return false;
    for (std::size_t i = 0; i < values.size(); ++i) bindValue(st, static_cast<int>(i) + 1, *values[i]);
    sqlite3_bind_int64(st, static_cast<int>(values.size()) + 1, key);
    int rc = sqlite3_step(st);
    finish(st);
    if (rc != SQLITE_DONE) {
        if (error) *error = fail("update " + e.name());
        return false;
    }
    return true;
}

bool SqliteStore::deleteRow(const EntityDescription& e, std::int64_t key, StoreError* error) {
    sqlite3_stmt* st = entityStatement(entityStatements_[e.index()].remove,
                                       "DELETE FROM " + sqlName(e.name()) + " WHERE \"_pk\" = ?", error);
    if (!st) return false;
    sqlite3_bind_int64(st, 1, key);
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
        if (error) *error = fail("delete from " + e.name());
        return false;
    }
    return true;
}

bool SqliteStore::selectLinked(const EntityDescription& e, const std::string& joinTable, bool rowsAreSources,
                               std::int64_t otherKey, const std::function<void(Row&&)>& onRow,
                               StoreError* error) {
    const char* mine = rowsAreSources ? "\"source\"" : "\"destination\"";
    const char* theirs = rowsAreSources ? "\"destination\"" : "\"source\"";
    return select(e, {},
                  std::string("t0.\"_pk\" IN (SELECT ") + mine + " FROM " + sqlName(joinTable) + " WHERE " +
                      theirs + " = ?)",
                  {Value(otherKey)}, 0, onRow, error);
}

bool SqliteStore::writeLink(const std::string& joinTable, std::int64_t source, std::int64_t destination,
                            bool linked, StoreError* error) {
    const std::string table = sqlName(joinTable);
    sqlite3_stmt* st =
        statement(linked ? "INSERT OR IGNORE INTO " + table + " (\"source\", \"destination\") VALUES (?, ?)"
                         : "DELETE FROM " + table + " WHERE \"source\" = ? AND \"destination\" = ?",
                  error);
    if (!st) return false;
    sqlite3_bind_int64(st, 1, source);
    sqlite3_bind_int64(st, 2, destination);
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
        if (error) *error = fail((linked ? "link in " : "unlink in ") + joinTable);
        return false;
    }
    return true;
}

}  // namespace platform
