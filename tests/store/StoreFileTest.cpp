// The store file: creation with private modes, migration of an older schema,
// files set aside, stores that cannot be opened for now, and a process
// killed in the middle of a save.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "Platform/Store/PersistentStoreCoordinator.h"
#include "Platform/Store/SqliteStore.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/Link.h"
#include "Services/DataModel/ServiceDataModel.h"
#include "Services/DataModel/Settings.h"
#include "Services/DataModel/UserAccount.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/TempDir.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;
using platform::StoreOpenOutcome;

// Runs one or more statements on a connection of its own, which is closed before returning, so no
// lock of it meets a service opened later. SQLite creates a missing file, but not its folder.
void execSql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // A failed ASSERT returns from this helper only; the calling test records the failure and runs
    // on.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    // On success the message stays null, which sqlite3_free accepts.
    sqlite3_free(message);
    sqlite3_close(db);
}

// The "Library" folder does not exist in a fresh TempDir. A service started there has to make it,
// while a test that writes the file by hand must create the folder first.
fs::path storeFile(const TempDir& dir) {
    return dir.path() / "Library" / DataModelService::kStoreFileName;
}

TEST(StoreFile, FirstStartCreatesAPrivateEmptyStore) {
    TempDir dir;
    auto file = storeFile(dir);
    auto model = ServiceDataModel::make();
    // A file that does not exist yet counts as needing migration; once the service has created it,
    // the same call must answer false.
    EXPECT_TRUE(platform::PersistentStoreCoordinator::storeNeedsMigration(file, *model));
    DataModelService dms(file.parent_path());
    EXPECT_EQ(dms.storeOpenOutcome(), StoreOpenOutcome::Created);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits that stat puts in the same field: a regular file's 0100600
    // becomes 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(platform::PersistentStoreCoordinator::storeNeedsMigration(file, *model));
    EXPECT_TRUE(dms.managedObjectContext()->fetch<JobInfo>(DataModelService::fetchJobHistory()).empty());
}

TEST(StoreFile, AStoreLeftReadableByOthersIsMadePrivateWithItsLogFiles) {
    TempDir dir;
    auto file = storeFile(dir);
    { DataModelService(file.parent_path()); }
    ::chmod(file.c_str(), 0644);
    ::chmod(file.parent_path().c_str(), 0755);
    // Opening has to tighten the modes of a store that already exists, from 0644 and 0755, not
    // just set them when it creates one.
    DataModelService dms(file.parent_path());
    ASSERT_EQ(dms.storeOpenOutcome(), StoreOpenOutcome::Opened);
    // A committed write makes SQLite bring up its log files beside the store. They are checked
    // while the service is still open, since the last connection to close normally removes them.
    dms.managedObjectContext()->insertNew<JobInfo>()->setJobId("J");
    ASSERT_TRUE(dms.managedObjectContext()->save());
    struct stat st {};
    ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The empty suffix checks the store file itself, the other two its write-ahead log and
    // shared-memory index.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        ASSERT_EQ(::stat((file.string() + suffix).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

TEST(StoreFile, OlderSchemaIsMigratedInPlaceKeepingItsRows) {
    TempDir dir;
    auto file = storeFile(dir);
    fs::create_directories(file.parent_path());
    // The fixture's SQL builds the old store directly, so the service's first contact with the
    // file is the migration under test.
    execSql(file, readFile(fs::path(LUMORA_STORE_FIXTURES) / "store_v1.sql"));
    EXPECT_TRUE(platform::PersistentStoreCoordinator::storeNeedsMigration(file, *ServiceDataModel::make()));
    {
        DataModelService dms(file.parent_path());
        ASSERT_EQ(dms.storeOpenOutcome(), StoreOpenOutcome::Migrated);
        auto c = dms.managedObjectContext();
        // The walk from this one job to its files, service, links, directory and account shows
        // that relationships survived the migration as well as plain columns.
        auto job =
            c->fetch<JobInfo>(DataModelService::fetchJobInfoWithIdDirectoryIdType("J1", "lumoraPPL", "PPL"));
        ASSERT_EQ(job.size(), 1u);
        EXPECT_EQ(job[0]->StatusCode(), 4);
        EXPECT_EQ(job[0]->Timestamp(), platform::StoreDate(std::chrono::seconds(1700000000)));
        EXPECT_FALSE(job[0]->externalReleaseDone().has_value());  // added by version 2
        ASSERT_EQ(job[0]->Files().size(), 1u);
        EXPECT_EQ(job[0]->Files()[0]->Name(), "a.pdf");
        auto service = job[0]->Service();
        ASSERT_NE(service, nullptr);
        EXPECT_EQ(service->GeoLatitude(), 47.5);
        EXPECT_EQ(service->Links().size(), 1u);
        auto account = job[0]->Directory()->UserAccount();
        ASSERT_NE(account, nullptr);
        EXPECT_EQ(account->UserTag(), "TAG1");
        // Writing to both a migrated row and a new one shows that the migrated store takes
        // changes. The save must come before the scope ends, as the second service reads only what
        // reached the file.
        account->setPinMigrated(true);
        c->insertNew<Settings>()->setDbLeakCleanup(true);
        ASSERT_TRUE(c->save());
    }
    DataModelService again(file.parent_path());
    // Opened, not Migrated: the first run must have recorded the new version in the file, or each
    // start would migrate again.
    EXPECT_EQ(again.storeOpenOutcome(), StoreOpenOutcome::Opened);
    auto settings = again.managedObjectContext()->fetch<Settings>(DataModelService::fetchFrameworkSettings());
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0]->dbLeakCleanup(), true);
}

// One way of making a file that the service must refuse. The lambdas capture nothing, so they
// convert to plain function pointers; each expects the folder of its path to exist.
struct Unreadable {
    const char* name;
    void (*make)(const fs::path&);
};

const Unreadable kUnreadable[] = {
    {"garbage", [](const fs::path& f) { std::ofstream(f) << std::string(5000, 'x'); }},
    {"foreign database",
     [](const fs::path& f) { execSql(f, "CREATE TABLE notes (t TEXT); INSERT INTO notes VALUES ('n');"); }},
    {"newer version",
     [](const fs::path& f) {
         // The temporary service creates a valid store and is destroyed at the semicolon, before
         // the next line edits the version through a connection of its own.
         DataModelService(f.parent_path());
         execSql(f, "UPDATE \"_metadata\" SET value='99' WHERE key='version'");
     }},
};

TEST(StoreFile, UnreadableFilesAreSetAsideAndTheRunGoesOnWithoutAStore) {
    for (const auto& k : kUnreadable) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        auto file = storeFile(dir);
        fs::create_directories(file.parent_path());
        k.make(file);
        // Taken after the file is made and before the service sees it, so that the comparison
        // below proves the file was moved aside byte for byte.
        std::string before = readFile(file);
        {
            DataModelService dms(file.parent_path());
            EXPECT_EQ(dms.storeOpenOutcome(), StoreOpenOutcome::SetAside);
            EXPECT_FALSE(fs::exists(file));
            EXPECT_EQ(readFile(file.string() + ".unreadable"), before);
            // Without a store the context still works in memory: a fetch answers empty with an
            // error code, and a failed save keeps the inserted job as a pending change.
            auto c = dms.managedObjectContext();
            platform::StoreError error;
            EXPECT_TRUE(c->fetch<JobInfo>(DataModelService::fetchJobHistory(), &error).empty());
            EXPECT_EQ(error.code, platform::kStoreErrorNoStore);
            c->insertNew<JobInfo>()->setJobId("J");
            EXPECT_FALSE(c->save(&error));
            EXPECT_TRUE(c->hasChanges());
        }
        // With the bad file out of the way, the next start finds the place free and creates a
        // store instead of failing again.
        DataModelService next(file.parent_path());
        EXPECT_EQ(next.storeOpenOutcome(), StoreOpenOutcome::Created);
    }
}

TEST(StoreFile, AStoreThatIsBusyIsLeftAloneForTheNextStart) {
    TempDir dir;
    auto file = storeFile(dir);
    {
        DataModelService first(file.parent_path());
        first.managedObjectContext()->insertNew<JobInfo>()->setJobId("kept");
        ASSERT_TRUE(first.managedObjectContext()->save());
    }
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
    // In write-ahead logging an exclusive transaction alone still lets others read. Exclusive
    // locking mode, set before the transaction begins, shuts out readers too.
    ASSERT_EQ(
        sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    {
        DataModelService blocked(file.parent_path());
        EXPECT_EQ(blocked.storeOpenOutcome(), StoreOpenOutcome::Unavailable);
        // Being locked says nothing about the content, so the file must stay under its own name
        // and not be set aside.
        EXPECT_TRUE(fs::exists(file));
        EXPECT_FALSE(fs::exists(file.string() + ".unreadable"));
    }
    sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
    // The rollback ends the transaction, but a connection in exclusive locking mode can keep its
    // file lock until it closes, so closing must come before the next open.
    sqlite3_close(holder);
    DataModelService later(file.parent_path());
    EXPECT_EQ(later.storeOpenOutcome(), StoreOpenOutcome::Opened);
    EXPECT_EQ(later.managedObjectContext()->fetch<JobInfo>(DataModelService::fetchJobHistory()).size(), 1u);
}

// Opens the store in a child process that first runs `restrict` (a lower
// privilege, a file-size limit) and answers the outcome of the open.
StoreOpenOutcome openInChild(const fs::path& folder, const std::function<bool()>& restrict) {
    // A dropped privilege or a lowered hard limit cannot be taken back by the process, so only a
    // child may take it on; the test process goes on unrestricted.
    pid_t child = ::fork();
    // The callers expect Unavailable, so answering Created makes a failed fork fail the test.
    if (child < 0) return StoreOpenOutcome::Created;
    if (child == 0) {
        // Exit code 100 marks a restriction that could not be applied, apart from the outcomes
        // that are passed back as exit codes.
        if (!restrict()) ::_exit(100);
        // Built only after the restriction holds, so the whole open runs under it. The child then
        // leaves through _exit, which skips destructors and the exit handlers inherited from the
        // test process.
        DataModelService dms(folder);
        ::_exit(static_cast<int>(dms.storeOpenOutcome()));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // EXPECT is used because ASSERT needs a function returning void. A child ended by a signal has
    // no exit code, and 99 stands in for it below.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 100)
        << "the child could not set up; status " << status;
    return static_cast<StoreOpenOutcome>(WIFEXITED(status) ? WEXITSTATUS(status) : 99);
}

// No permission: as root, a user that cannot enter the folder; otherwise a
// folder above it that nobody may enter.
bool withoutPermission(const fs::path& locked) {
    // Root passes over permission bits, so it has to become another user. The order matters:
    // setuid comes last, because changing groups needs the privilege that it gives up.
    if (::geteuid() == 0) return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
    // This changes the folder itself and outlasts the child, so the caller has to restore the mode
    // afterwards.
    return ::chmod(locked.c_str(), 0) == 0;
}

// Disk full: no file may grow (writes fail as they would on a full disk).
bool withoutSpace() {
    ::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit are both zero. SIGXFSZ is ignored first, since by default it would end
    // the process at the first write past the limit; ignored, the write fails with EFBIG.
    struct rlimit limit {
        0, 0
    };
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

TEST(StoreFile, AStoreThatCannotBeOpenedForNowKeepsItsDataForTheNextStart) {
    const struct {
        const char* name;
        bool olderSchema;  // a store that must be migrated (written) to open
        bool noPermission;
    } cases[] = {
        {"no permission, current store", false, true},
        {"no permission, older store", true, true},
        {"disk full, older store to migrate", true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        auto file = storeFile(dir);
        fs::create_directories(file.parent_path());
        if (k.olderSchema) {
            execSql(file, readFile(fs::path(LUMORA_STORE_FIXTURES) / "store_v1.sql"));
        } else {
            // Saves the same job id that the fixture holds, so one check at the end serves both
            // kinds of store. The service closes with this block, before the file's bytes are
            // read.
            DataModelService first(file.parent_path());
            first.managedObjectContext()->insertNew<JobInfo>()->setJobId("J1");
            ASSERT_TRUE(first.managedObjectContext()->save());
        }
        const std::string before = readFile(file);

        // Permission is taken from the temporary folder above the store's own, so the child cannot
        // even reach the file to look at it. The mode is put back right after, or the checks below
        // would be blocked too.
        auto outcome = openInChild(file.parent_path(), [&] {
            return k.noPermission ? withoutPermission(dir.path()) : withoutSpace();
        });
        ::chmod(dir.path().c_str(), 0700);
        EXPECT_EQ(outcome, StoreOpenOutcome::Unavailable);
        ASSERT_TRUE(fs::exists(file));
        EXPECT_FALSE(fs::exists(file.string() + ".unreadable"));
        // A migration that began and was broken off would show here as changed bytes.
        if (k.olderSchema) {
            EXPECT_EQ(readFile(file), before) << "the older file is left as it was";
        }

        DataModelService later(file.parent_path());
        // With the obstacle gone, an older store still has its migration ahead, while a current
        // one just opens.
        EXPECT_EQ(later.storeOpenOutcome(),
                  k.olderSchema ? StoreOpenOutcome::Migrated : StoreOpenOutcome::Opened);
        auto jobs = later.managedObjectContext()->fetch<JobInfo>(DataModelService::fetchJobHistory());
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0]->JobId(), "J1");
    }
}

// Whether a file is ours is decided only on what could be read: a store that
// is locked at the moment is not taken for a foreign file.
TEST(StoreFile, AVersionThatCannotBeReadForNowIsNotTakenForAForeignFile) {
    auto model = ServiceDataModel::make();
    TempDir dir;
    auto file = storeFile(dir);
    { DataModelService(file.parent_path()); }
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    // Tells apart the two reasons for an empty version: true when the file could not be read for
    // now, false when it was read and is not ours.
    bool failed = false;
    EXPECT_FALSE(platform::SqliteStore::readVersion(file, *model, &failed).has_value());
    EXPECT_TRUE(failed) << "locked";
    sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // The flag is still true from the locked attempt, so this also checks that a successful read
    // resets it.
    EXPECT_EQ(platform::SqliteStore::readVersion(file, *model, &failed), model->version());
    EXPECT_FALSE(failed);

    for (const auto& k : kUnreadable) {
        // That entry is one of our own stores with only its version changed, so it does not belong
        // among the foreign files.
        if (std::string(k.name) == "newer version") continue;
        SCOPED_TRACE(k.name);
        TempDir other;
        auto foreign = storeFile(other);
        fs::create_directories(foreign.parent_path());
        k.make(foreign);
        EXPECT_FALSE(platform::SqliteStore::readVersion(foreign, *model, &failed).has_value());
        EXPECT_FALSE(failed) << "not ours, and readable enough to tell";
    }
}

TEST(StoreFile, AProcessKilledInASaveLeavesTheLastCommittedState) {
    TempDir dir;
    auto folder = storeFile(dir).parent_path();
    // The pipe lets the child tell the parent that its large save is about to start.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        // The service is opened after the fork, because an SQLite connection must not be carried
        // across one.
        DataModelService dms(folder);
        auto c = dms.newPrivateContext();
        for (int i = 0; i < 10; ++i) c->insertNew<JobInfo>()->setJobId("committed");
        if (!c->save()) ::_exit(2);
        // Makes 400000 unsaved objects, two a turn, so that the save lasts long enough for the
        // kill to land before it can commit.
        for (int i = 0; i < 200000; ++i) {
            auto job = c->insertNew<JobInfo>();
            job->setJobId("partial");
            job->addFilesObject(c->insertNew<FileInfo>());
        }
        char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
        (void)c->save();  // the parent kills this child while it saves
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    // Blocks until the child's byte arrives. The parent has closed its own write end, so a child
    // that dies early gives end of file, and a failure here, instead of an endless wait.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    // A child that exited by itself was not interrupted, and the checks below would then prove
    // nothing about a broken save.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save ended before the kill; status " << status;

    DataModelService reopened(folder);
    ASSERT_EQ(reopened.storeOpenOutcome(), StoreOpenOutcome::Opened);
    auto jobs = reopened.managedObjectContext()->fetch<JobInfo>(DataModelService::fetchJobHistory());
    // Just the ten jobs of the first save: the second goes in whole or not at all.
    EXPECT_EQ(jobs.size(), 10u);
    for (const auto& j : jobs) EXPECT_EQ(j->JobId(), "committed");
    // The first save held no files, so any row here would be left over from the interrupted one,
    // even if its job were gone.
    EXPECT_TRUE(
        reopened.managedObjectContext()->executeFetchRequest(platform::FetchRequest("FileInfo")).empty());
}

}  // namespace
}  // namespace lumora::test
