// Data contexts: pending changes seen by fetches, delete rules, refresh, and
// the merge of another context's save.
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/Store/SaveNotification.h"
#include "Services/DataModel/Favorite.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/InfoMessage.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/JobSettings.h"
#include "Services/DataModel/LastUsed.h"
#include "Services/DataModel/Link.h"
#include "Services/DataModel/Section.h"
#include "Services/DataModel/SectionTag.h"
#include "Services/DataModel/Secure.h"
#include "Services/DataModel/ServiceInfo.h"
#include "Services/DataModel/SettingType.h"
#include "Services/DataModel/TransactionEntry.h"
#include "Services/DataModel/TransportData.h"
#include "Services/DataModel/UserAccount.h"
#include "tests/store/StoreTestSupport.h"

namespace lumora::test {
namespace {

using DMS = DataModelService;

// Counts the rows of an entity as the given context sees them, through an untyped fetch by entity
// name. Deletes still pending in that context already lower the result, so a delete rule can be
// checked before the save as well as after it.
std::size_t countOf(platform::ManagedObjectContext& c, const char* entity) {
    return c.executeFetchRequest(platform::FetchRequest(entity)).size();
}

// Each test gets its own store and a first context `c` on it. `store` has to be declared before
// `c`, because members are initialised in declaration order and `c` is made from it. Most tests
// change objects in `c`, then open a further context with `store.context()` to see what really
// reached the store, since `c` itself would answer with its own objects, pending changes included.
class ContextTest : public ::testing::Test {
protected:
    StoreFixture store;
    std::shared_ptr<LMManagedObjectContext> c = store.context();

    // Leaves the new job unsaved, so a test decides when it reaches the store. `d` has to be an
    // object of `c` too, as relationships do not cross contexts.
    std::shared_ptr<JobInfo> job(const std::string& id, const std::shared_ptr<LMDirectory>& d) {
        auto j = c->insertNew<JobInfo>();
        j->setJobId(id);
        j->setDirectory(d);
        return j;
    }
};

TEST_F(ContextTest, FetchSeesUnsavedInsertsChangesAndDeletes) {
    auto ppl = StoreFixture::directory(*c, "lumoraPPL", "PPL");
    auto saved = job("J1", ppl);
    auto gone = job("J2", ppl);
    ASSERT_TRUE(c->save());

    auto fresh = job("J3", ppl);  // unsaved, found through its directory
    EXPECT_EQ(c->fetch<JobInfo>(DMS::fetchJobInfoWithIdDirectoryIdType("J3", "lumoraPPL", "PPL")).size(), 1u);
    saved->setJobId("J1-renamed");  // unsaved change: no longer matches
    EXPECT_TRUE(c->fetch<JobInfo>(DMS::fetchJobInfoWithIdDirectoryId("J1", "lumoraPPL")).empty());
    EXPECT_EQ(c->fetch<JobInfo>(DMS::fetchJobInfoWithIdDirectoryId("J1-renamed", "lumoraPPL")).front(),
              saved);
    c->deleteObject(gone);
    EXPECT_TRUE(c->fetch<JobInfo>(DMS::fetchJobInfoWithIdDirectoryId("J2", "lumoraPPL")).empty());
    // Three jobs were inserted and J2 is deleted, so J1-renamed and J3 remain, although neither
    // the rename, the insert nor the delete has been saved.
    EXPECT_EQ(c->fetch<JobInfo>(DMS::fetchJobHistory()).size(), 2u);

    // Another context sees only what was saved.
    auto other = store.context();
    EXPECT_EQ(other->fetch<JobInfo>(DMS::fetchJobInfoWithIdDirectoryId("J1", "lumoraPPL")).size(), 1u);
    EXPECT_TRUE(other->fetch<JobInfo>(DMS::fetchJobInfoWithIdDirectoryId("J3", "lumoraPPL")).empty());
    // Also two, but other rows than in `c`: here they are J1 and J2 as first saved. The count
    // alone could not tell the two views apart, which is why the lookups by id come first.
    EXPECT_EQ(other->fetch<JobInfo>(DMS::fetchJobHistory()).size(), 2u);
    EXPECT_TRUE(c->hasChanges());
    ASSERT_TRUE(c->save());
    EXPECT_FALSE(c->hasChanges());
    EXPECT_EQ(store.context()->fetch<JobInfo>(DMS::fetchJobHistory()).size(), 2u);
    (void)fresh;
}

TEST_F(ContextTest, IdentityMapGivesOneObjectPerRow) {
    auto ppl = StoreFixture::directory(*c, "lumoraPPL", "PPL");
    ASSERT_TRUE(c->save());
    auto other = store.context();
    // One object is reached by a query and the other by its id, and comparing the shared pointers
    // compares identity, not content. The same row in `c` is a different object, so only the
    // object id may be carried from one context to another.
    auto a = other->fetch<LMDirectory>(DMS::fetchDirectoriesOfType("PPL")).front();
    auto b = other->objectWithId<LMDirectory>(ppl->objectId());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, ppl);
    EXPECT_EQ(c->objectWithId<LMDirectory>(ppl->objectId()), ppl);
}

// Nothing is saved in this test, so both ends of each relationship must already agree on the
// pending objects.
TEST_F(ContextTest, InversesFollowFromEitherSide) {
    auto d = StoreFixture::directory(*c, "D", "ENTERPRISE");
    auto s = StoreFixture::service(*c, "S", d);
    EXPECT_EQ(d->Services().size(), 1u);
    auto link = c->insertNew<Link>();
    s->addLinksObject(link);
    EXPECT_EQ(link->Service(), s);
    s->removeLinks({link});
    EXPECT_EQ(link->Service(), nullptr);
    EXPECT_TRUE(s->Links().empty());

    // One-to-one: a new partner takes the place of the old one.
    auto first = c->insertNew<UserAccount>();
    auto second = c->insertNew<UserAccount>();
    d->setUserAccount(first);
    EXPECT_EQ(first->Directory(), d);
    // This time the link is set from the account's side. The directory must follow, and the
    // displaced `first` must lose its directory, or two accounts would claim the same one.
    second->setDirectory(d);
    EXPECT_EQ(d->UserAccount(), second);
    EXPECT_EQ(first->Directory(), nullptr);

    auto other = store.context();
    // An object of one context cannot be linked to an object of another; the attempt throws
    // instead of joining the two object graphs.
    EXPECT_THROW(s->setDirectory(StoreFixture::directory(*other, "X", "PPL")), std::logic_error);
}

// Objects read from the store are found through their rows; one this context
// re-points (or inserts) must still be seen at its new end and not at its old,
// whichever list is read first.
TEST_F(ContextTest, ListsOfStoredRowsFollowWhatThisContextRepointed) {
    auto d = StoreFixture::directory(*c, "D", "PPL");
    auto a = StoreFixture::service(*c, "A", d);
    auto b = StoreFixture::service(*c, "B", d);
    for (const char* text : {"a1", "a2"}) {
        auto link = c->insertNew<Link>();
        link->setText(std::string(text));
        link->setService(a);
    }
    ASSERT_TRUE(c->save());

    // Sorts the texts so that the comparisons do not depend on the order in which a list returns
    // its links.
    auto texts = [](const auto& links) {
        std::vector<std::string> out;
        for (const auto& l : links) out.push_back(l->Text().value_or(""));
        std::sort(out.begin(), out.end());
        return out;
    };
    // Both passes start from the same stored rows, A with a1 and a2 and B with none, because each
    // works in a new context that is never saved.
    for (const bool readListsFirst : {false, true}) {
        SCOPED_TRACE(readListsFirst ? "lists read before the change" : "links read alone first");
        auto w = store.context();
        // The services are looked up again by their ids because `a` and `b` belong to `c` and
        // could not be linked to objects of `w`.
        auto services = w->executeFetchRequest(platform::FetchRequest(Service::kEntityName));
        std::shared_ptr<Service> wa, wb;
        for (const auto& o : services) {
            auto s = std::dynamic_pointer_cast<Service>(o);
            if (s && s->ServiceId() == "A") wa = s;
            if (s && s->ServiceId() == "B") wb = s;
        }
        ASSERT_TRUE(wa && wb) << services.size() << " services read";
        // In this pass both lists have been read before the move, so an answer remembered from
        // that first read would be out of date afterwards. In the other pass the first read comes
        // only after the change.
        if (readListsFirst) {
            ASSERT_EQ(texts(wa->Links()), (std::vector<std::string>{"a1", "a2"}));
            ASSERT_TRUE(wb->Links().empty());
        }
        std::shared_ptr<Link> moved;
        for (const auto& o : w->executeFetchRequest(platform::FetchRequest(Link::kEntityName)))
            if (auto l = std::dynamic_pointer_cast<Link>(o); l && l->Text() == "a2") moved = l;
        ASSERT_TRUE(moved);
        // The stored row of a2 still names A while the pending change names B. A's list must
        // therefore leave out a row the store would give it, and B's must add one the store does
        // not know, along with the unsaved b1.
        moved->setService(wb);
        auto added = w->insertNew<Link>();
        added->setText(std::string("b1"));
        added->setService(wb);

        EXPECT_EQ(texts(wa->Links()), (std::vector<std::string>{"a1"}));
        EXPECT_EQ(texts(wb->Links()), (std::vector<std::string>{"a2", "b1"}));
        // Back at its stored owner, a2 is both a stored match and a changed object, and it must be
        // listed once, not twice. The unsaved b1 stays with B.
        moved->setService(wa);
        EXPECT_EQ(texts(wa->Links()), (std::vector<std::string>{"a1", "a2"}));
        EXPECT_EQ(texts(wb->Links()), (std::vector<std::string>{"b1"}));
    }
}

TEST_F(ContextTest, DeleteRulesCascadeOwnedRowsAndNullifyTheOthers) {
    auto d = StoreFixture::directory(*c, "D", "PPL");
    auto s = StoreFixture::service(*c, "S", d);
    auto section = c->insertNew<Section>();
    section->addSectionTagsObject(c->insertNew<SectionTag>());
    s->addSectionsObject(section);
    s->addLinksObject(c->insertNew<Link>());
    c->insertNew<Favorite>()->setService(s);
    c->insertNew<LastUsed>()->setService(s);
    c->insertNew<Secure>()->setService(s);
    auto j = job("J", d);
    j->setService(s);
    j->addFilesObject(c->insertNew<FileInfo>());
    j->addMessagesObject(c->insertNew<InfoMessage>());
    j->setServiceInfo(c->insertNew<ServiceInfo>());
    j->addSuggestedServicesObject(c->insertNew<ServiceInfo>());
    c->insertNew<TransactionEntry>()->setJobInformation(j);
    c->insertNew<TransportData>()->setJobInformation(j);
    // The settings hang on neither the service nor the job, so neither cascade reaches them and
    // they are deleted on their own further down.
    auto settings = c->insertNew<JobSettings>();
    settings->addSettingTypesObject(c->insertNew<SettingType>());
    ASSERT_TRUE(c->save());

    auto w = store.context();
    // `w` has loaded nothing but the service, so the cascade has to find the dependent rows
    // itself. It runs two levels deep: the service takes its section, and the section takes its
    // tag.
    w->deleteObject(w->objectWithId(s->objectId()));
    for (const char* owned : {"Sections", "SectionTags", "Links", "Favorites", "LastUsed", "Secure"})
        EXPECT_EQ(countOf(*w, owned), 0u) << owned;
    auto wj = w->objectWithId<JobInfo>(j->objectId());
    ASSERT_NE(wj, nullptr);
    EXPECT_EQ(wj->Service(), nullptr);  // nullified, the job stays
    w->deleteObject(wj);
    // The job held two ServiceInfo rows, one as its service info and one as a suggested service,
    // so a count of zero shows that both relationships cascade.
    for (const char* owned : {"FileInfo", "InfoMessages", "ServiceInfo", "TransactionEntry", "TransportData"})
        EXPECT_EQ(countOf(*w, owned), 0u) << owned;
    w->deleteObject(w->objectWithId(settings->objectId()));
    EXPECT_EQ(countOf(*w, "SettingType"), 0u);
    ASSERT_TRUE(w->save());

    auto r = store.context();
    for (const char* e : {"Services", "Sections", "SectionTags", "Links", "Favorites", "LastUsed", "Secure",
                          "JobHistory", "FileInfo", "InfoMessages", "ServiceInfo", "TransactionEntry",
                          "TransportData", "JobSettings", "SettingType"})
        EXPECT_EQ(countOf(*r, e), 0u) << e;
    // Deleting a service or a job does not reach up to the directory they belonged to.
    EXPECT_EQ(countOf(*r, "Directories"), 1u);
}

TEST_F(ContextTest, DeletingADirectoryLeavesItsServicesAndJobsWithoutOne) {
    auto d = StoreFixture::directory(*c, "D", "PPL");
    auto s = StoreFixture::service(*c, "S", d);
    auto j = job("J", d);
    ASSERT_TRUE(c->save());
    c->deleteObject(d);
    ASSERT_TRUE(c->save());
    auto r = store.context();
    auto rs = r->objectWithId<Service>(s->objectId());
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->Directory(), nullptr);
    EXPECT_EQ(r->objectWithId<JobInfo>(j->objectId())->Directory(), nullptr);
    // The handle `d` outlives its row and still gives its object id, but a lookup by that id finds
    // nothing.
    EXPECT_EQ(r->objectWithId(d->objectId()), nullptr);
}

TEST_F(ContextTest, RefreshKeepsOrDropsOwnChanges) {
    auto s = StoreFixture::service(*c, "S", nullptr);
    s->setName("stored");
    ASSERT_TRUE(c->save());
    auto other = store.context();
    auto os = other->objectWithId<Service>(s->objectId());
    os->setName("theirs");
    os->setBrand("their brand");
    ASSERT_TRUE(other->save());

    s->setBrand("mine");
    // With true, the refresh takes the stored values except where this object has a pending
    // change: Name goes from "stored" to "theirs", while Brand stays "mine" over the stored "their
    // brand".
    c->refreshObjectMergeChanges(s, true);
    EXPECT_EQ(s->Name(), "theirs");
    EXPECT_EQ(s->Brand(), "mine");
    ASSERT_TRUE(c->save());  // only the changed attribute is written
    EXPECT_EQ(store.context()->objectWithId<Service>(s->objectId())->Name(), "theirs");

    s->setBrand("dropped");
    // With false, the pending change is given up. Brand returns to "mine", which the save above
    // put in the store, and the context has nothing left to save.
    c->refreshObjectMergeChanges(s, false);
    EXPECT_EQ(s->Brand(), "mine");
    EXPECT_FALSE(c->hasChanges());
}

TEST_F(ContextTest, MergeBringsAWorkersSaveIntoTheMainContext) {
    auto d = StoreFixture::directory(*store.main, "D", "PPL");
    auto s = StoreFixture::service(*store.main, "S", d);
    auto j = store.main->insertNew<JobInfo>();
    j->setJobId("J");
    j->setDirectory(d);
    ASSERT_TRUE(store.main->save());
    // Reading the list now gives the main context an empty answer before the worker adds a link,
    // so the merge has to bring an already read list up to date.
    EXPECT_TRUE(s->Links().empty());

    // The reports are copied into a local vector and read right after the save, which relies on
    // observers being called before `save` returns.
    std::vector<platform::SaveNotification> reports;
    auto token = platform::SaveNotificationCenter::shared().addObserver(
        [&](const platform::SaveNotification& n) { reports.push_back(n); });
    auto worker = store.context();
    auto ws = worker->objectWithId<Service>(s->objectId());
    ws->setName("renamed");
    auto link = worker->insertNew<Link>();
    link->setType("PHONE");
    ws->addLinksObject(link);
    worker->deleteObject(worker->objectWithId(j->objectId()));
    ASSERT_TRUE(worker->save());
    platform::SaveNotificationCenter::shared().removeObserver(token);

    ASSERT_EQ(reports.size(), 1u);
    const auto& n = reports.front();
    EXPECT_EQ(n.context, worker.get());
    EXPECT_EQ(n.coordinator, store.main->persistentStoreCoordinator());
    EXPECT_EQ(n.inserted, std::vector<platform::ObjectId>{link->objectId()});
    EXPECT_EQ(n.deleted, std::vector<platform::ObjectId>{j->objectId()});
    // The inserted and deleted lists are compared whole, but the updated one is only searched,
    // which leaves room for other rows the save touched.
    EXPECT_NE(std::find(n.updated.begin(), n.updated.end(), s->objectId()), n.updated.end());

    s->setBrand("main's own change");
    // Another context's save does not alter the objects here by itself; the new name arrives only
    // with the merge.
    EXPECT_FALSE(s->Name().has_value());
    // The merge takes in the worker's name and link and drops the deleted job from lookups,
    // fetches and the directory's list, while the pending brand on the same service survives and
    // can still be saved.
    store.main->mergeChangesFromContextDidSaveNotification(n);
    EXPECT_EQ(s->Name(), "renamed");
    EXPECT_EQ(s->Brand(), "main's own change");
    ASSERT_EQ(s->Links().size(), 1u);
    EXPECT_EQ(s->Links().front()->Type(), "PHONE");
    EXPECT_EQ(store.main->objectWithId(j->objectId()), nullptr);
    EXPECT_TRUE(d->JobInformation().empty());
    EXPECT_TRUE(store.main->fetch<JobInfo>(DMS::fetchJobHistory()).empty());
    ASSERT_TRUE(store.main->save());
    EXPECT_EQ(store.context()->objectWithId<Service>(s->objectId())->Brand(), "main's own change");
}

TEST_F(ContextTest, SaveClearsAKeyToARowAnotherContextDeleted) {
    auto s = StoreFixture::service(*c, "S", nullptr);
    ASSERT_TRUE(c->save());
    auto other = store.context();
    other->deleteObject(other->objectWithId(s->objectId()));
    ASSERT_TRUE(other->save());

    auto fav = c->insertNew<Favorite>();
    fav->setService(s);  // s is stale here: its row is gone
    // The save succeeds in spite of the missing service and stores the favorite without one, so no
    // key to a deleted row is left behind.
    ASSERT_TRUE(c->save());
    auto r = store.context();
    auto rows = r->fetch<Favorite>(DMS::fetchFavorites());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front()->Service(), nullptr);
}

TEST_F(ContextTest, RollbackAndResetDropUnsavedWork) {
    auto s = StoreFixture::service(*c, "S", nullptr);
    ASSERT_TRUE(c->save());
    s->setName("changed");
    auto fresh = StoreFixture::service(*c, "T", nullptr);
    // Rollback returns a stored object to its saved values, here no name, and detaches one that
    // was never saved.
    c->rollback();
    EXPECT_FALSE(s->Name().has_value());
    EXPECT_EQ(fresh->managedObjectContext(), nullptr);
    EXPECT_EQ(c->fetch<Service>(DMS::fetchAllServices()).size(), 1u);
    // Reset goes further than rollback: it also lets go of unchanged objects, so `s` loses its
    // context although its row was saved.
    c->reset();
    EXPECT_EQ(c->registeredObjectCount(), 0u);
    EXPECT_EQ(s->managedObjectContext(), nullptr);
}

}  // namespace
}  // namespace lumora::test
