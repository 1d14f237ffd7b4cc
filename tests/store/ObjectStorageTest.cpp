// How a context keeps its objects: the sparse values of an object with
// their change marks, the identity map in pages of keys, and what a save
// and a refresh make of values cleared to nothing.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

#include "Platform/Store/ObjectTable.h"
#include "Platform/Store/SlotValues.h"
#include "Services/DataModel/JobInfo.h"
#include "tests/store/StoreTestSupport.h"

namespace lumora::test {
namespace {

using platform::ManagedObject;
using platform::ObjectId;
using platform::ObjectTable;
using platform::SlotValues;
using platform::Value;

// The entries are listed as they lie, without sorting, so comparing the result checks their order
// as well as which slots are present.
std::vector<std::uint32_t> slotsOf(const SlotValues& values) {
    std::vector<std::uint32_t> slots;
    for (const auto& e : values.entries()) slots.push_back(e.slot);
    return slots;
}

TEST(SlotValues, ValuesSetInAnyOrderAreFoundAndKeptInSlotOrder) {
    SlotValues values(10);
    // This order makes insertion happen at every position: 2 goes before 7, 9 after it, 0 at the
    // front and 5 between 2 and 7.
    const std::size_t order[] = {7, 2, 9, 0, 5};
    for (auto s : order) values.setChanged(s, Value(static_cast<std::int64_t>(s * 10)));
    EXPECT_EQ(slotsOf(values), (std::vector<std::uint32_t>{0, 2, 5, 7, 9}));
    for (std::size_t s = 0; s < 10; ++s) {
        const bool set = s == 0 || s == 2 || s == 5 || s == 7 || s == 9;
        EXPECT_EQ(values[s], set ? Value(static_cast<std::int64_t>(s * 10)) : Value()) << s;
        EXPECT_EQ(values.changed(s), set) << s;
    }
    values.setChanged(5, Value(std::string("again")));
    EXPECT_EQ(values[5], Value(std::string("again")));
    // Still five entries: setting slot 5 again replaced its value, and reading the unset slots in
    // the loop added nothing.
    EXPECT_EQ(values.entries().size(), 5u);
}

TEST(SlotValues, MarksFollowHowAValueWasSet) {
    // Each case: the slot's state before (stored value, marked), how it is
    // set, and what it holds afterwards.
    enum class How { Changed, Stored, Keep };
    // Changed sets the mark, Stored removes it and Keep leaves it as it was. An entry holding
    // nothing survives only while marked, which is how a cleared value stays distinct from one
    // never set.
    const struct {
        const char* name;
        bool storedBefore, markedBefore;
        How how;
        bool nothing;  // the value set is nothing
        bool entryAfter, markedAfter;
    } cases[] = {
        {"a new value is marked", false, false, How::Changed, false, true, true},
        {"clearing a stored value keeps a marked entry", true, false, How::Changed, true, true, true},
        {"clearing nothing with a mark still records it", false, false, How::Changed, true, true, true},
        {"a stored value is unmarked", true, true, How::Stored, false, true, false},
        {"nothing stored leaves no entry", true, true, How::Stored, true, false, false},
        {"a value set plainly keeps its mark", true, true, How::Keep, false, true, true},
        {"a value set plainly stays unmarked", true, false, How::Keep, false, true, false},
        {"nothing set plainly over a marked value stays", true, true, How::Keep, true, true, true},
        {"nothing set plainly over an unmarked value goes", true, false, How::Keep, true, false, false},
        {"nothing set plainly where there was none adds none", false, false, How::Keep, true, false, false},
    };
    for (const auto& k : cases) {
        SlotValues values(4);
        // The stored value goes in first, since storing removes a mark. With both flags true the
        // slot therefore starts out marked, as a stored value that was changed afterwards.
        if (k.storedBefore) values.setStored(1, Value(std::string("before")));
        if (k.markedBefore) values.setChanged(1, Value(std::string("before")));
        const Value v = k.nothing ? Value() : Value(std::string("after"));
        if (k.how == How::Changed) values.setChanged(1, v);
        if (k.how == How::Stored) values.setStored(1, v);
        if (k.how == How::Keep) values.set(1, v);
        // The entry count is needed because a marked entry holding nothing and a missing entry
        // both read as an empty value.
        EXPECT_EQ(values.entries().size(), k.entryAfter ? 1u : 0u) << k.name;
        EXPECT_EQ(values.changed(1), k.markedAfter) << k.name;
        EXPECT_EQ(values[1], v) << k.name;
    }
}

TEST(SlotValues, ClearingChangesDropsMarksAndEmptyEntries) {
    SlotValues values(5);
    values.setChanged(0, Value(std::string("kept")));
    // This entry exists only to carry its mark, so clearing the changes removes it, while slot 0
    // loses its mark but keeps its value.
    values.setChanged(3, Value());
    values.setStored(4, Value(true));
    values.clearChanges();
    EXPECT_EQ(slotsOf(values), (std::vector<std::uint32_t>{0, 4}));
    for (std::size_t s = 0; s < 5; ++s) EXPECT_FALSE(values.changed(s)) << s;
    EXPECT_EQ(values[0], Value(std::string("kept")));
}

TEST(SlotValues, SlotsPastTheLastAreRefused) {
    SlotValues values(3);
    EXPECT_NO_THROW(values.setChanged(2, Value(std::int64_t{1})));
    EXPECT_EQ(values.at(2), Value(std::int64_t{1}));
    EXPECT_THROW(values.setChanged(3, Value(std::int64_t{1})), std::out_of_range);
    // Setting nothing on an unmarked slot would leave no entry anyway, yet the slot number is
    // still checked.
    EXPECT_THROW(values.set(3, Value()), std::out_of_range);
    EXPECT_THROW(static_cast<void>(values.at(3)), std::out_of_range);
    EXPECT_EQ(values.entries().size(), 1u);
}

TEST(ObjectTable, FindsEveryObjectAcrossPagesAndEntities) {
    ObjectTable table(3);
    std::map<std::pair<std::uint32_t, std::int64_t>, std::shared_ptr<ManagedObject>> made;
    // Runs of keys over page bounds, lone keys far apart, the same keys in
    // another entity.
    std::vector<std::int64_t> keys;
    for (std::int64_t k = 1; k <= 200; ++k) keys.push_back(k);
    // 63 and 64 are already in the run above, so each is inserted twice. That leaves 202 different
    // keys per entity, and 404 objects over the two entities.
    for (std::int64_t k :
         {std::int64_t{1} << 20, (std::int64_t{1} << 40) + 3, std::int64_t{63}, std::int64_t{64}})
        keys.push_back(k);
    for (std::uint32_t entity : {0u, 2u})
        for (auto k : keys) {
            // A repeated key finds its object already made and inserts that same one again, which
            // must not raise the table's size.
            auto& o = made[{entity, k}];
            if (!o) o = std::make_shared<ManagedObject>();
            table.insert({entity, k}, o);
        }
    EXPECT_EQ(table.size(), made.size());
    for (const auto& [id, o] : made) {
        EXPECT_EQ(table.find({id.first, id.second}), o.get()) << id.first << "/" << id.second;
        EXPECT_EQ(table.get({id.first, id.second}), o);
    }
    // The misses cover an entity in range but without objects, the key just past the run, the key
    // just before it, and an entity beyond the table's three.
    for (const ObjectId absent : {ObjectId{1, 5}, ObjectId{0, 201}, ObjectId{0, 0}, ObjectId{7, 5}})
        EXPECT_EQ(table.find(absent), nullptr) << absent.description();
    std::set<const ManagedObject*> visited;
    // The failed insert would reveal an object visited twice, and the count afterwards one that
    // was skipped.
    table.forEach([&](ManagedObject& o) { EXPECT_TRUE(visited.insert(&o).second); });
    EXPECT_EQ(visited.size(), made.size());
}

TEST(ObjectTable, AnIdentifierKeepsItsFirstObjectUntilErased) {
    ObjectTable table(1);
    auto first = std::make_shared<ManagedObject>();
    auto second = std::make_shared<ManagedObject>();
    table.insert({0, 70}, first);
    // The second insert is ignored rather than replacing the first object or failing.
    table.insert({0, 70}, second);
    EXPECT_EQ(table.find({0, 70}), first.get());
    EXPECT_EQ(table.size(), 1u);

    // Erasing hands the object back to the caller. An identifier already erased, or one of an
    // entity the table does not have, gives null instead of an error.
    EXPECT_EQ(table.erase({0, 70}), first);  // the last of its page
    EXPECT_EQ(table.erase({0, 70}), nullptr);
    EXPECT_EQ(table.erase({4, 70}), nullptr);
    EXPECT_EQ(table.find({0, 70}), nullptr);
    EXPECT_EQ(table.size(), 0u);
    table.insert({0, 70}, second);
    EXPECT_EQ(table.find({0, 70}), second.get());
}

TEST(ObjectTable, ErasingLeavesThePageNeighboursInPlace) {
    ObjectTable table(1);
    std::vector<std::shared_ptr<ManagedObject>> objects;
    for (std::int64_t k = 0; k < 130; ++k) {
        objects.push_back(std::make_shared<ManagedObject>());
        table.insert({0, k}, objects.back());
    }
    for (std::int64_t k = 0; k < 130; k += 2)
        EXPECT_EQ(table.erase({0, k}), objects[static_cast<std::size_t>(k)]);
    EXPECT_EQ(table.size(), 65u);
    // Each odd key must still lead to the very object inserted under it, so erasing may not shift
    // the remaining ones: 65 go and 65 stay.
    for (std::int64_t k = 0; k < 130; ++k)
        EXPECT_EQ(table.find({0, k}), k % 2 ? objects[static_cast<std::size_t>(k)].get() : nullptr) << k;
}

TEST(ObjectTable, ClearTellsEachObjectOnceAndLetsItGo) {
    ObjectTable table(2);
    // Weak pointers leave the table as the only owner once each loop pass ends, so they expire
    // only if clearing really drops its references.
    std::vector<std::weak_ptr<ManagedObject>> watched;
    for (std::int64_t k = 1; k <= 100; ++k) {
        auto o = std::make_shared<ManagedObject>();
        watched.push_back(o);
        // Odd k goes to entity 1 and even k to entity 0, with keys from 7 to 700. The lookup of
        // {1, 7} at the end is the object made for k = 1.
        table.insert({static_cast<std::uint32_t>(k % 2), k * 7}, o);
    }
    std::set<const ManagedObject*> told;
    table.clear([&](ManagedObject& o) { EXPECT_TRUE(told.insert(&o).second); });
    EXPECT_EQ(told.size(), 100u);
    EXPECT_EQ(table.size(), 0u);
    for (const auto& w : watched) EXPECT_TRUE(w.expired());
    EXPECT_EQ(table.find({1, 7}), nullptr);
}

// A value cleared on a stored row is written as NULL, whether the context
// saves it or keeps it over a refresh.
TEST(ObjectStorage, AClearedValueIsWrittenAndKeptAsNothing) {
    StoreFixture store;
    auto c = store.context();
    auto job = c->insertNew<JobInfo>();
    job->setJobId("J");
    job->setServiceId("S");
    job->setStatusCode(3);
    ASSERT_TRUE(c->save());

    job->setServiceId(std::nullopt);
    // Clearing an attribute counts as an unsaved change just as setting one does.
    EXPECT_TRUE(job->hasChanges());
    auto other = store.context();
    auto theirs = other->objectWithId<JobInfo>(job->objectId());
    // The other context changes a different attribute of the same row, so the refresh has
    // something to take from the store and something local to keep.
    theirs->setStatusCode(4);
    ASSERT_TRUE(other->save());
    // Passing true keeps the local change, here the cleared ServiceId, and takes the rest from the
    // store. StatusCode was unchanged here since the save, so it moves from 3 to 4.
    c->refreshObjectMergeChanges(job, true);
    EXPECT_FALSE(job->ServiceId().has_value());
    EXPECT_EQ(job->StatusCode(), 4);
    ASSERT_TRUE(c->save());

    // A third context reads the row afresh, showing that the second save wrote the cleared value
    // without undoing the other context's 4.
    auto reread = store.context()->objectWithId<JobInfo>(job->objectId());
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->JobId(), "J");
    EXPECT_FALSE(reread->ServiceId().has_value());
    EXPECT_EQ(reread->StatusCode(), 4);
    EXPECT_FALSE(c->hasChanges());
}

}  // namespace
}  // namespace lumora::test
