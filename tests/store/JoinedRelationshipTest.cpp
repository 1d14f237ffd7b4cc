// Relationships kept in join tables: the partner-to-public-directory links
// (to-many without an inverse), a many-to-many pair, and the move of the
// older single-key links into the join table.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/PersistentStoreCoordinator.h"
#include "Platform/Store/SaveNotification.h"
#include "Services/DataModel/ServiceDataModel.h"
#include "Services/DataModel/UserAccount.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/TempDir.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;
using DMS = DataModelService;
using platform::ObjectId;
using platform::SaveNotification;

// Comparing sets leaves the order of the links open and folds repeated identifiers into one. Where
// the number of links matters, the tests check the size of the list instead.
std::set<std::string> idsOf(const std::vector<std::shared_ptr<LMDirectory>>& directories) {
    std::set<std::string> ids;
    for (const auto& d : directories) ids.insert(d->DirectoryId().value_or("?"));
    return ids;
}

// Answers null when no row matches and the first row otherwise, so a test has to check the pointer
// before it follows a link.
std::shared_ptr<LMDirectory> byId(platform::ManagedObjectContext& c, const std::string& id,
                                  const std::string& type) {
    auto rows = c.fetch<LMDirectory>(DMS::fetchDirectoryWithIdAndType(id, type));
    return rows.empty() ? nullptr : rows.front();
}

bool reports(const std::vector<ObjectId>& ids, const ObjectId& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Collects the did-save reports posted while it lives.
struct SaveReports {
    // The list is declared before the token, so it exists before the observer that fills it is
    // registered. The observer holds the address of this object, so the object must stay where it
    // is until the destructor removes the registration. Saves of every context using the shared
    // centre are recorded.
    std::vector<SaveNotification> seen;
    platform::SaveNotificationCenter::Token token = platform::SaveNotificationCenter::shared().addObserver(
        [this](const SaveNotification& n) { seen.push_back(n); });
    ~SaveReports() { platform::SaveNotificationCenter::shared().removeObserver(token); }
};

class PartnerLinks : public ::testing::Test {
protected:
    StoreFixture store;
    // Index 0 is partnerA, 1 is partnerB and 2 is partnerC. Identifiers are kept rather than
    // objects, since the context that made the objects ends with SetUp and each test loads its own
    // copies.
    std::vector<ObjectId> partners;
    ObjectId publicDirectory;

    // The public directory and three partners linked to it, saved.
    void SetUp() override {
        auto c = store.context();
        auto ppl = StoreFixture::directory(*c, "lumoraPPL", "PPL");
        // The URL is read back through a partner's link later, which shows that the link leads to
        // the full directory row and not merely to its identifier.
        ppl->setDirectoryUrl("https://ppl.example.test/");
        for (const char* id : {"partnerA", "partnerB", "partnerC"}) {
            auto partner = StoreFixture::directory(*c, id, "PARTNER");
            partner->addDirectoryObject(ppl);
            // The identifier is taken before the save and used in other contexts after it, so it
            // has to remain valid when the new row is written.
            partners.push_back(partner->objectId());
        }
        publicDirectory = ppl->objectId();
        platform::StoreError error;
        ASSERT_TRUE(c->save(&error)) << error.description;
    }
};

TEST_F(PartnerLinks, EveryPartnerKeepsItsLinkInAFreshContextAndAcrossAMerge) {
    auto fresh = store.context();
    for (const auto& id : partners) {
        auto partner = fresh->objectWithId<LMDirectory>(id);
        ASSERT_NE(partner, nullptr);
        SCOPED_TRACE(*partner->DirectoryId());
        EXPECT_EQ(idsOf(partner->Directory()), std::set<std::string>{"lumoraPPL"});
        EXPECT_EQ(partner->Directory().front()->DirectoryUrl(), "https://ppl.example.test/");
    }
    EXPECT_TRUE(fresh->objectWithId<LMDirectory>(publicDirectory)->Directory().empty())
        << "the link has no inverse: the public directory lists nothing";

    // The main context has read the lists before another context removes one.
    std::vector<std::shared_ptr<LMDirectory>> seen;
    for (const auto& id : partners) {
        seen.push_back(store.main->objectWithId<LMDirectory>(id));
        ASSERT_EQ(seen.back()->Directory().size(), 1u);
    }
    // The main context's own unsaved link survives the merge.
    auto spare = StoreFixture::directory(*store.main, "sparePPL", "PPL");
    // This link joins partnerC to a directory that is itself unsaved. The worker's save changes
    // nothing on partnerC, so the merge has to leave this pending link alone.
    seen[2]->addDirectoryObject(spare);

    // Created after the save in SetUp, so the worker's save is the first report it sees and
    // seen[0] is the one to merge.
    SaveReports saves;
    auto worker = store.context();
    auto partnerB = worker->objectWithId<LMDirectory>(partners[1]);
    // Both ends must belong to the worker, so the public directory is loaded there as well. The
    // change is pending at first: the list is empty and the partner counts as changed before
    // anything is written.
    partnerB->removeDirectoryObject(worker->objectWithId<LMDirectory>(publicDirectory));
    EXPECT_TRUE(partnerB->Directory().empty());
    EXPECT_TRUE(partnerB->hasChanges());
    ASSERT_TRUE(worker->save());
    ASSERT_EQ(saves.seen.size(), 1u);
    // Removing a link touches the join table, yet partnerB must be named as updated. Without that,
    // a context that had already read its list would not learn that the link is gone.
    EXPECT_TRUE(reports(saves.seen[0].updated, partners[1]));
    EXPECT_FALSE(reports(saves.seen[0].updated, partners[0]));

    store.main->mergeChangesFromContextDidSaveNotification(saves.seen[0]);
    EXPECT_EQ(idsOf(seen[0]->Directory()), std::set<std::string>{"lumoraPPL"});
    EXPECT_TRUE(seen[1]->Directory().empty());
    EXPECT_EQ(idsOf(seen[2]->Directory()), (std::set<std::string>{"lumoraPPL", "sparePPL"}));
    // Writes the spare directory and its link. The new context then finds one link on partnerA,
    // none on partnerB and two on partnerC, so this save did not bring back the link removed by
    // the worker.
    ASSERT_TRUE(store.main->save());

    auto later = store.context();
    EXPECT_EQ(idsOf(later->objectWithId<LMDirectory>(partners[0])->Directory()),
              std::set<std::string>{"lumoraPPL"});
    EXPECT_TRUE(later->objectWithId<LMDirectory>(partners[1])->Directory().empty());
    EXPECT_EQ(idsOf(later->objectWithId<LMDirectory>(partners[2])->Directory()),
              (std::set<std::string>{"lumoraPPL", "sparePPL"}));
}

TEST_F(PartnerLinks, UnsavedLinksStayInTheirContextAndRollBack) {
    auto c = store.context();
    auto a = c->objectWithId<LMDirectory>(partners[0]);
    auto ppl = c->objectWithId<LMDirectory>(publicDirectory);
    a->addDirectoryObject(ppl);
    EXPECT_FALSE(c->hasChanges()) << "linking again what is linked is no change";

    auto other = StoreFixture::directory(*c, "otherPPL", "PPL");
    // otherPPL is saved first so that the rollback below undoes the link changes alone and leaves
    // the directory itself in place for the next step.
    ASSERT_TRUE(c->save());
    a->addDirectoryObject(other);
    a->removeDirectoryObject(ppl);
    EXPECT_EQ(idsOf(a->Directory()), std::set<std::string>{"otherPPL"});
    EXPECT_EQ(idsOf(store.context()->objectWithId<LMDirectory>(partners[0])->Directory()),
              std::set<std::string>{"lumoraPPL"});
    // One link was added and one removed, and the rollback must undo both. The object a stays
    // usable and reads the saved list again.
    c->rollback();
    EXPECT_FALSE(c->hasChanges());
    EXPECT_EQ(idsOf(a->Directory()), std::set<std::string>{"lumoraPPL"});

    a->addDirectoryObject(other);
    // With false, the object's pending changes are thrown away instead of being kept over the
    // stored values, so the link to otherPPL disappears although nothing was rolled back.
    c->refreshObjectMergeChanges(a, false);
    EXPECT_EQ(idsOf(a->Directory()), std::set<std::string>{"lumoraPPL"});

    // A link may join objects of one context only. The directory comes from another context here,
    // so the call throws at once and does not wait for the save.
    EXPECT_THROW(a->addDirectoryObject(store.context()->objectWithId<LMDirectory>(publicDirectory)),
                 std::logic_error);
}

TEST_F(PartnerLinks, DeletingEitherEndDropsOnlyItsLinks) {
    SaveReports saves;
    auto c = store.context();
    // Deleting a partner removes its own link. partnerB points to the same public directory and
    // must keep its link, which the next check reads from a new context.
    c->deleteObject(c->objectWithId(partners[0]));
    ASSERT_TRUE(c->save());
    EXPECT_EQ(idsOf(store.context()->objectWithId<LMDirectory>(partners[1])->Directory()),
              std::set<std::string>{"lumoraPPL"});

    c->deleteObject(c->objectWithId(publicDirectory));
    // The deletion is not saved yet, but the list already leaves out the deleted directory, so
    // code in this context cannot reach it through a partner.
    EXPECT_TRUE(c->objectWithId<LMDirectory>(partners[1])->Directory().empty());
    ASSERT_TRUE(c->save());
    ASSERT_EQ(saves.seen.size(), 2u);
    EXPECT_TRUE(reports(saves.seen[1].updated, partners[1])) << "a partner whose link went is reported";
    EXPECT_TRUE(reports(saves.seen[1].updated, partners[2]));
    auto fresh = store.context();
    EXPECT_TRUE(fresh->objectWithId<LMDirectory>(partners[1])->Directory().empty());
    EXPECT_TRUE(fresh->objectWithId<LMDirectory>(partners[2])->Directory().empty());
}

TEST_F(PartnerLinks, ALinkToARowAnotherContextDeletedIsDroppedAtSave) {
    auto c = store.context();
    auto target = StoreFixture::directory(*c, "doomedPPL", "PPL");
    ASSERT_TRUE(c->save());
    auto other = store.context();
    other->deleteObject(other->objectWithId(target->objectId()));
    ASSERT_TRUE(other->save());

    auto a = c->objectWithId<LMDirectory>(partners[0]);
    a->addDirectoryObject(target);  // stale here: its row is gone
    // The rename gives the same object a valid change beside the dead link. The save must succeed,
    // write the name and drop the link; failing as a whole would lose the rename too.
    a->setName("renamed");
    platform::StoreError error;
    ASSERT_TRUE(c->save(&error)) << error.description;
    auto reader = store.context();
    auto fresh = reader->objectWithId<LMDirectory>(partners[0]);
    EXPECT_EQ(fresh->Name(), "renamed");
    EXPECT_EQ(idsOf(fresh->Directory()), std::set<std::string>{"lumoraPPL"});
}

// A many-to-many pair keeps its links in one table, seen from both sides.
TEST(JoinedRelationship, ManyToManyIsSeenFromBothSidesAndLeavesWithARow) {
    auto model = std::make_shared<platform::ManagedObjectModel>("JoinTest", 1);
    auto factory = [] { return std::make_shared<platform::ManagedObject>(); };
    // Each relationship names the other as its inverse, which makes them two views of the same
    // links. Notes refers to Tags before that entity is added, so finalize() comes after both.
    model->addEntity("Notes", factory)
        .addAttribute("title", platform::AttributeType::String)
        .addToMany("tags", "Tags", "notes");
    model->addEntity("Tags", factory)
        .addAttribute("name", platform::AttributeType::String)
        .addToMany("notes", "Notes", "tags");
    model->finalize();
    TempDir dir("lumora-join");
    auto coordinator = std::make_shared<platform::PersistentStoreCoordinator>(model);
    ASSERT_EQ(coordinator->addStore(dir.path() / "join.sqlite"), platform::StoreOpenOutcome::Created);

    platform::ManagedObjectContext writer(coordinator);
    auto note1 = writer.insertNewObject("Notes");
    auto note2 = writer.insertNewObject("Notes");
    auto red = writer.insertNewObject("Tags");
    auto blue = writer.insertNewObject("Tags");
    note1->addObjectForKey("tags", red);
    note1->addObjectForKey("tags", blue);
    // Two links are made from the note's side and this one from the tag's. blue then lists note1
    // and note2 and red lists note1, before anything is saved.
    blue->addObjectForKey("notes", note2);
    EXPECT_EQ(red->objectsForKey("notes").size(), 1u);
    EXPECT_EQ(blue->objectsForKey("notes").size(), 2u);
    ASSERT_TRUE(writer.save());

    platform::ManagedObjectContext reader(coordinator);
    // Loads the object by its identifier in the reader, so the counts come from the store and not
    // from the lists the writer has in memory.
    auto countOf = [&](const std::shared_ptr<platform::ManagedObject>& o, const char* name) {
        return reader.objectWithId(o->objectId())->objectsForKey(name).size();
    };
    EXPECT_EQ(countOf(note1, "tags"), 2u);
    EXPECT_EQ(countOf(note2, "tags"), 1u);
    EXPECT_EQ(countOf(blue, "notes"), 2u);

    // The link was made from the tag's side and is removed from the note's, so blue drops from two
    // notes to one. Deleting red then takes note1 from two tags to one, leaving the link between
    // note1 and blue as the last.
    note2->removeObjectForKey("tags", blue);
    EXPECT_EQ(blue->objectsForKey("notes").size(), 1u);
    writer.deleteObject(red);
    EXPECT_EQ(note1->objectsForKey("tags").size(), 1u);
    ASSERT_TRUE(writer.save());
    platform::ManagedObjectContext later(coordinator);
    EXPECT_EQ(later.objectWithId(note1->objectId())->objectsForKey("tags").size(), 1u);
    EXPECT_EQ(later.objectWithId(note2->objectId())->objectsForKey("tags").size(), 0u);
    EXPECT_EQ(later.objectWithId(blue->objectId())->objectsForKey("notes").size(), 1u);
}

// Reads the file directly through SQLite, past the store's own classes. Any failure answers -1, so
// a query that could not run is not mistaken for a count of 0.
std::int64_t countRows(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    std::int64_t n = -1;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

// Version 2 kept a partner's link as a key column on the public directory's
// row; the migration moves each such link into the join table.
TEST(JoinedRelationship, VersionTwoLinksMoveIntoTheJoinTable) {
    TempDir dir;
    auto file = dir.path() / "Library" / DMS::kStoreFileName;
    fs::create_directories(file.parent_path());
    {
        // Builds the older store from its SQL script. The connection is closed before the service
        // opens the same file.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, readFile(fs::path(LUMORA_STORE_FIXTURES) / "store_v2.sql").c_str(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // Asked before the service is created, because opening the store migrates it and the answer
    // would then be different.
    ASSERT_TRUE(platform::PersistentStoreCoordinator::storeNeedsMigration(file, *ServiceDataModel::make()));
    {
        // The block ends the service before the file is counted directly and opened again, so both
        // see what was really written.
        DataModelService dms(file.parent_path());
        ASSERT_EQ(dms.storeOpenOutcome(), platform::StoreOpenOutcome::Migrated);
        auto c = dms.managedObjectContext();
        auto a = byId(*c, "partnerA", "PARTNER");
        auto b = byId(*c, "partnerB", "PARTNER");
        auto lone = byId(*c, "partnerLone", "PARTNER");
        ASSERT_TRUE(a && b && lone);
        EXPECT_EQ(idsOf(a->Directory()), std::set<std::string>{"lumoraPPL"});
        EXPECT_EQ(idsOf(b->Directory()), std::set<std::string>{"otherPPL"});
        EXPECT_TRUE(lone->Directory().empty());
        // The links moved, and the other relationships must have survived: the public directory
        // still has its account and partnerA its one service.
        EXPECT_EQ(a->Directory().front()->UserAccount()->UserTag(), "TAG1");
        EXPECT_EQ(a->Services().size(), 1u);
        // The second partner of one public directory: what version 2 lost.
        lone->addDirectoryObject(a->Directory().front());
        ASSERT_TRUE(c->save());
    }
    // Looks for a key still left in the old column. The result has to be 0, and the -1 of a failed
    // query would not pass.
    EXPECT_EQ(
        countRows(file, "SELECT count(*) FROM Directories WHERE \"_Directories_Directory\" IS NOT NULL"), 0)
        << "the old column is emptied, so no later migration moves stale links again";
    DataModelService again(file.parent_path());
    // Opened, not Migrated: the second start finds the store up to date. The links must read as
    // they did before, including the one added after the migration, so lumoraPPL now serves two
    // partners.
    EXPECT_EQ(again.storeOpenOutcome(), platform::StoreOpenOutcome::Opened);
    auto c = again.managedObjectContext();
    EXPECT_EQ(idsOf(byId(*c, "partnerA", "PARTNER")->Directory()), std::set<std::string>{"lumoraPPL"});
    EXPECT_EQ(idsOf(byId(*c, "partnerLone", "PARTNER")->Directory()), std::set<std::string>{"lumoraPPL"});
    EXPECT_EQ(idsOf(byId(*c, "partnerB", "PARTNER")->Directory()), std::set<std::string>{"otherPPL"});
}

}  // namespace
}  // namespace lumora::test
