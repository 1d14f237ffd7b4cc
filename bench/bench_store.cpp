// Object store costs: a large insert in one save, a lookup by identifier in
// a large store, and the cost of saving one change as the number of objects
// a context holds grows (changes are tracked, so it should not grow). The
// insert and the lookup are also measured against SQLite used bare on the
// store's own schema (the ratio benchmarks).
//
// The ratios time the process's CPU time: both sides run on this thread, and
// the file system's waits (a checkpoint of the write-ahead log) count for
// neither.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "bench/ScratchStore.h"
#include "bench/Steady.h"

namespace {

using lumora::DataAccessHelper;
using lumora::DataModelService;
using lumora::FileInfo;
using lumora::JobInfo;
using lumora::LMDirectory;
using ScratchStore = lumora::bench::ScratchStore;

const std::string kDirectoryId = "bench-directory";

std::string jobId(std::int64_t i) {
    return "job-" + std::to_string(i);
}

// n jobs with two files each, all in one save.
void fillJobs(DataModelService& service, std::int64_t n) {
    auto context = service.newPrivateContext();
    auto directory = context->insertNew<LMDirectory>();
    directory->setDirectoryId(kDirectoryId);
    directory->setType("PPL");
    for (std::int64_t i = 0; i < n; ++i) {
        auto job = context->insertNew<JobInfo>();
        job->setJobId(jobId(i));
        job->setServiceId("service-" + std::to_string(i % 50));
        job->setStatusCode(3);
        job->setDirectory(directory);
        for (int f = 0; f < 2; ++f) {
            auto file = context->insertNew<FileInfo>();
            file->setName("file-" + std::to_string(f) + ".pdf");
            file->setFileSize("1024");
            file->setStatus("ACCEPTED");
            job->addFilesObject(file);
        }
    }
    if (!context->save()) throw std::runtime_error("the benchmark store could not save");
}

void BM_InsertJobs(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<ScratchStore>("store");
        state.ResumeTiming();
        fillJobs(store->service(), state.range(0));
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertJobs)->Arg(10000)->Unit(benchmark::kMillisecond)->Apply(lumora::bench::steady);

void BM_FetchJobById(benchmark::State& state) {
    ScratchStore store("store");
    fillJobs(store.service(), state.range(0));
    auto context = store.service().newPrivateContext();
    std::int64_t i = 0;
    for (auto _ : state) {
        auto rows = context->fetch<JobInfo>(
            DataModelService::fetchJobInfoWithIdDirectoryId(jobId(i++ % state.range(0)), kDirectoryId));
        if (rows.size() != 1) state.SkipWithError("the job was not found");
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_FetchJobById)->Arg(10000)->Unit(benchmark::kMicrosecond)->Apply(lumora::bench::steady);

void BM_SaveOneChange(benchmark::State& state) {
    ScratchStore store("store");
    fillJobs(store.service(), state.range(0));
    auto context = store.service().newPrivateContext();
    auto jobs = context->fetch<JobInfo>(DataModelService::fetchJobHistory());
    if (static_cast<std::int64_t>(jobs.size()) != state.range(0)) {
        state.SkipWithError("the context does not hold every job");
        return;
    }
    std::int64_t code = 0;
    for (auto _ : state) {
        jobs[static_cast<std::size_t>(code % state.range(0))]->setStatusCode(code);
        ++code;
        if (!context->save()) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveOneChange)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond)->Apply(lumora::bench::steady);

// --- The store against SQLite used bare --------------------------------------

constexpr std::int64_t kRatioJobs = 10000;
// Lookups per side and iteration: enough that reading the CPU clock (a
// system call) is lost in the time measured.
constexpr int kFetchBatch = 64;

// One SQLite connection, closed with the object; throws when it cannot be
// opened.
class BareConnection {
public:
    BareConnection(const std::filesystem::path& file, int flags) {
        if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db_);
            throw std::runtime_error("bare SQLite could not open " + file.string());
        }
    }
    ~BareConnection() { sqlite3_close_v2(db_); }
    BareConnection(const BareConnection&) = delete;
    BareConnection& operator=(const BareConnection&) = delete;

    sqlite3* get() const { return db_; }
    void exec(const std::string& sql) const {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("bare SQLite: ") + sqlite3_errmsg(db_));
    }
    sqlite3_stmt* prepare(const std::string& sql) const {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("bare SQLite: ") + sqlite3_errmsg(db_));
        return st;
    }

private:
    sqlite3* db_ = nullptr;
};

// A prepared statement, finalized with the object.
class BareStatement {
public:
    BareStatement(const BareConnection& db, const std::string& sql) : st_(db.prepare(sql)) {}
    ~BareStatement() { sqlite3_finalize(st_); }
    BareStatement(const BareStatement&) = delete;
    BareStatement& operator=(const BareStatement&) = delete;
    sqlite3_stmt* get() const { return st_; }

private:
    sqlite3_stmt* st_;
};

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// The columns of a table in their order, "_pk" first.
std::vector<std::string> tableColumns(const BareConnection& db, const std::string& table) {
    BareStatement st(db, "PRAGMA table_info(" + quoted(table) + ")");
    std::vector<std::string> columns;
    while (sqlite3_step(st.get()) == SQLITE_ROW)
        columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)));
    return columns;
}

// The schema the store writes (tables, indexes), read once from a store
// made for it, with the columns of the tables the ratios write.
struct StoreSchema {
    std::vector<std::string> statements;
    std::vector<std::string> directoryColumns;
    std::vector<std::string> jobColumns;
    std::vector<std::string> fileColumns;
};

const StoreSchema& storeSchema() {
    static const StoreSchema schema = [] {
        ScratchStore store("schema");
        BareConnection db(store.storeFile(), SQLITE_OPEN_READONLY);
        StoreSchema s;
        BareStatement st(db, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid");
        while (sqlite3_step(st.get()) == SQLITE_ROW)
            s.statements.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
        s.directoryColumns = tableColumns(db, LMDirectory::kEntityName);
        s.jobColumns = tableColumns(db, JobInfo::kEntityName);
        s.fileColumns = tableColumns(db, FileInfo::kEntityName);
        return s;
    }();
    return schema;
}

// An insert of every column of a table, as the store writes its rows
// (columns it has no value for are written as NULL).
class BareInsert {
public:
    BareInsert(const BareConnection& db, const std::string& table, const std::vector<std::string>& columns)
        : columns_(columns), st_(db, sql(table, columns)) {}

    int parameter(const std::string& column) const {
        for (std::size_t i = 0; i < columns_.size(); ++i)
            if (columns_[i] == column) return static_cast<int>(i) + 1;
        throw std::runtime_error("no column " + column);
    }
    sqlite3_stmt* get() const { return st_.get(); }
    void run() const {
        if (sqlite3_step(st_.get()) != SQLITE_DONE) throw std::runtime_error("bare insert failed");
        sqlite3_reset(st_.get());
    }

private:
    static std::string sql(const std::string& table, const std::vector<std::string>& columns) {
        std::string names, marks;
        for (const auto& c : columns) {
            names += (names.empty() ? "" : ", ") + quoted(c);
            marks += marks.empty() ? "?" : ", ?";
        }
        return "INSERT INTO " + quoted(table) + " (" + names + ") VALUES (" + marks + ")";
    }

    std::vector<std::string> columns_;
    BareStatement st_;
};

void bindText(sqlite3_stmt* st, int parameter, const std::string& text) {
    sqlite3_bind_text(st, parameter, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// A fresh file with the store's schema and connection settings, for the
// bare side to write, in a folder of its own removed afterwards.
class BareStore {
public:
    BareStore()
        : folder_(std::filesystem::temp_directory_path() /
                  ("lumora-bench-bare-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++))),
          file_(folder_ / "bare.sqlite") {
        std::filesystem::create_directories(folder_);
        db_ = std::make_unique<BareConnection>(file_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        db_->exec(
            "PRAGMA foreign_keys=ON; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
            "PRAGMA cache_size=-32768;");
        for (const auto& statement : storeSchema().statements) db_->exec(statement);
    }
    ~BareStore() {
        db_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    BareStore(const BareStore&) = delete;
    BareStore& operator=(const BareStore&) = delete;

    const BareConnection& db() const { return *db_; }
    const std::filesystem::path& file() const { return file_; }

private:
    static inline int counter_ = 0;
    std::filesystem::path folder_;
    std::filesystem::path file_;
    std::unique_ptr<BareConnection> db_;
};

// What fillJobs writes, with SQLite alone: the same rows, keys and values in
// one transaction.
void bareFillJobs(const BareConnection& db, std::int64_t n) {
    const auto& schema = storeSchema();
    BareInsert directories(db, LMDirectory::kEntityName, schema.directoryColumns);
    BareInsert jobs(db, JobInfo::kEntityName, schema.jobColumns);
    BareInsert files(db, FileInfo::kEntityName, schema.fileColumns);
    const int jobKey = jobs.parameter("_pk"), jobIdAt = jobs.parameter("JobId"),
              serviceAt = jobs.parameter("ServiceId"), statusAt = jobs.parameter("StatusCode"),
              directoryAt = jobs.parameter("Directory");
    const int fileKey = files.parameter("_pk"), nameAt = files.parameter("Name"),
              sizeAt = files.parameter("FileSize"), fileStatusAt = files.parameter("Status"),
              jobAt = files.parameter("JobInformation");
    db.exec("BEGIN IMMEDIATE");
    sqlite3_bind_int64(directories.get(), directories.parameter("_pk"), 1);
    bindText(directories.get(), directories.parameter("DirectoryId"), kDirectoryId);
    const std::string type = "PPL";
    bindText(directories.get(), directories.parameter("Type"), type);
    directories.run();
    const std::string fileSize = "1024";
    const std::string accepted = "ACCEPTED";
    std::int64_t file = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::string id = jobId(i);
        const std::string service = "service-" + std::to_string(i % 50);
        sqlite3_bind_int64(jobs.get(), jobKey, i + 1);
        bindText(jobs.get(), jobIdAt, id);
        bindText(jobs.get(), serviceAt, service);
        sqlite3_bind_int64(jobs.get(), statusAt, 3);
        sqlite3_bind_int64(jobs.get(), directoryAt, 1);
        jobs.run();
        for (int f = 0; f < 2; ++f) {
            const std::string name = "file-" + std::to_string(f) + ".pdf";
            sqlite3_bind_int64(files.get(), fileKey, ++file);
            bindText(files.get(), nameAt, name);
            bindText(files.get(), sizeAt, fileSize);
            bindText(files.get(), fileStatusAt, accepted);
            sqlite3_bind_int64(files.get(), jobAt, i + 1);
            files.run();
        }
    }
    db.exec("COMMIT");
}

// Every row of the tables the ratios write, as text, for comparing two files.
std::string tableDump(const std::filesystem::path& file) {
    BareConnection db(file, SQLITE_OPEN_READONLY);
    std::string dump;
    for (const char* table : {LMDirectory::kEntityName, JobInfo::kEntityName, FileInfo::kEntityName}) {
        BareStatement st(db, std::string("SELECT * FROM ") + quoted(table) + " ORDER BY \"_pk\"");
        while (sqlite3_step(st.get()) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st.get()); ++c) {
                const auto* text = sqlite3_column_text(st.get(), c);
                dump += text ? reinterpret_cast<const char*>(text) : "NULL";
                dump += '|';
            }
            dump += '\n';
        }
    }
    return dump;
}

// 10,000 jobs with two files each in one save through the store, against
// the same rows written with SQLite alone; each side starts from an empty
// file of the store's schema.
void BM_StoreInsertRatio(benchmark::State& state) {
    {
        ScratchStore store("insert-check");
        fillJobs(store.service(), 100);
        BareStore bare;
        bareFillJobs(bare.db(), 100);
        if (tableDump(store.storeFile()) != tableDump(bare.file())) {
            state.SkipWithError("the bare insert does not write the store's rows");
            return;
        }
    }
    // Each side makes its file, writes and closes it before the other
    // starts, so that neither writes into memory the other has just freed
    // (fresh memory costs page faults, which count for the side that takes
    // it).
    lumora::bench::AlternatingRatio ratio;
    for (auto _ : state) {
        ratio.run(
            [&] {
                state.PauseTiming();
                auto store = std::make_unique<ScratchStore>("insert");
                state.ResumeTiming();
                const double seconds =
                    lumora::bench::cpuSecondsOf([&] { fillJobs(store->service(), kRatioJobs); });
                state.PauseTiming();
                store.reset();
                state.ResumeTiming();
                return seconds;
            },
            [&] {
                state.PauseTiming();
                auto bare = std::make_unique<BareStore>();
                state.ResumeTiming();
                const double seconds =
                    lumora::bench::cpuSecondsOf([&] { bareFillJobs(bare->db(), kRatioJobs); });
                state.PauseTiming();
                bare.reset();
                state.ResumeTiming();
                return seconds;
            });
    }
    state.counters["ratio"] = ratio.ratio();
}
BENCHMARK(BM_StoreInsertRatio)->Unit(benchmark::kMillisecond)->Apply(lumora::bench::steadyLong);

// The bare lookup: the job's row by its JobId and its directory's
// DirectoryId, every column read out.
class BareJobLookup {
public:
    explicit BareJobLookup(const BareConnection& db)
        : st_(db, sql(storeSchema().jobColumns)), texts_(storeSchema().jobColumns.size()) {}

    // The rows found (one for a stored job).
    int find(const std::string& id, const std::string& directoryId) {
        sqlite3_stmt* st = st_.get();
        bindText(st, 1, id);
        bindText(st, 2, directoryId);
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < static_cast<int>(texts_.size()); ++c) {
                switch (sqlite3_column_type(st, c)) {
                    case SQLITE_INTEGER:
                        integers_ += sqlite3_column_int64(st, c);
                        break;
                    case SQLITE_FLOAT:
                        reals_ += sqlite3_column_double(st, c);
                        break;
                    case SQLITE_TEXT:
                        texts_[static_cast<std::size_t>(c)].assign(
                            reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                            static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
                        break;
                    default:
                        texts_[static_cast<std::size_t>(c)].clear();
                        break;
                }
            }
        }
        sqlite3_reset(st);
        return rows;
    }
    const std::string& text(std::size_t column) const { return texts_.at(column); }

private:
    static std::string sql(const std::vector<std::string>& columns) {
        std::string names;
        for (const auto& c : columns) names += (names.empty() ? "j." : ", j.") + quoted(c);
        return "SELECT " + names + " FROM " + quoted(JobInfo::kEntityName) + " AS j JOIN " +
               quoted(LMDirectory::kEntityName) +
               " AS d ON d.\"_pk\" = j.\"Directory\" WHERE j.\"JobId\" = ?1 AND d.\"DirectoryId\" = ?2";
    }

    BareStatement st_;
    std::vector<std::string> texts_;
    std::int64_t integers_ = 0;
    double reals_ = 0;
};

// A job found by JobId and DirectoryId in a store of 10,000 through the
// lookup the reply parsers make (DataAccessHelper, on a task's context),
// against the same row selected with SQLite alone on the same file. Each
// batch starts on a fresh context, as a task does, so every lookup makes its
// object from the row, as the bare side reads every column of it.
void BM_StoreFetchRatio(benchmark::State& state) {
    ScratchStore store("fetch-ratio");
    fillJobs(store.service(), kRatioJobs);
    BareConnection reader(store.storeFile(), SQLITE_OPEN_READONLY);
    BareJobLookup lookup(reader);
    const std::string probe = jobId(kRatioJobs / 2);
    const auto probed = DataAccessHelper::getJobWithIdDirectoryIdOnContext(
        probe, kDirectoryId, store.service().newPrivateContext());
    if (!probed || probed->JobId() != probe || lookup.find(probe, kDirectoryId) != 1 ||
        lookup.text(1) != probe || lookup.find(probe, "another-directory") != 0) {
        state.SkipWithError("the two lookups do not find the same job");
        return;
    }
    std::vector<std::string> ids;
    for (std::int64_t i = 0; i < kRatioJobs; ++i) ids.push_back(jobId(i));
    std::size_t next = 0;
    lumora::bench::AlternatingRatio ratio;
    for (auto _ : state) {
        const std::size_t first = next;
        next = (next + kFetchBatch) % ids.size();
        const auto idAt = [&](int k) -> const std::string& {
            return ids[(first + static_cast<std::size_t>(k)) % ids.size()];
        };
        ratio.run(
            [&] {
                auto context = store.service().newPrivateContext();
                return lumora::bench::cpuSecondsOf([&] {
                    for (int k = 0; k < kFetchBatch; ++k) {
                        auto job = DataAccessHelper::getJobWithIdDirectoryIdOnContext(idAt(k), kDirectoryId,
                                                                                      context);
                        if (!job) state.SkipWithError("the store did not find the job");
                        benchmark::DoNotOptimize(job);
                    }
                });
            },
            [&] {
                return lumora::bench::cpuSecondsOf([&] {
                    for (int k = 0; k < kFetchBatch; ++k)
                        if (lookup.find(idAt(k), kDirectoryId) != 1)
                            state.SkipWithError("bare SQLite did not find the job");
                });
            });
    }
    state.counters["ratio"] = ratio.ratio();
}
BENCHMARK(BM_StoreFetchRatio)->Unit(benchmark::kMicrosecond)->Apply(lumora::bench::steady);

}  // namespace
