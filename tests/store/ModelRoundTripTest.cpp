// Every entity, attribute and relationship of the model is saved in one
// context and read back, unchanged, in another.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Platform/Store/EntityDescription.h"
#include "Services/DataModel/Capability.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/Link.h"
#include "Services/DataModel/ServiceDataModel.h"
#include "Services/DataModel/Settings.h"
#include "tests/store/StoreTestSupport.h"

namespace lumora::test {
namespace {

using platform::AttributeType;
using platform::Value;

// The value depends only on the type and the number, so the test can write it in one pass and
// compute it again in another instead of keeping a copy. Both passes must therefore number the
// attributes alike.
Value sampleValue(AttributeType type, int n) {
    switch (type) {
        case AttributeType::String:
            // A two-byte UTF-8 character and both kinds of quote have to survive the trip, which
            // text pasted unescaped into SQL would not.
            return std::string("text-") + std::to_string(n) + " \xc3\xa9'\"";
        case AttributeType::Integer:
            return static_cast<std::int64_t>(1000 + n);
        case AttributeType::Double:
            // An eighth is exact in binary, so the sum compares equal without a tolerance: n = 3
            // gives 3.125.
            return 0.125 + n;
        case AttributeType::Boolean:
            return n % 2 == 0;
        case AttributeType::Date:
            return platform::StoreDate(std::chrono::seconds(1700000000 + n) + std::chrono::nanoseconds(123));
    }
    return Value();
}

// Only the key is kept, not the entity, so two results are comparable only when their objects
// belong to the same entity.
std::set<std::int64_t> keysOf(const std::vector<std::shared_ptr<platform::ManagedObject>>& objects) {
    std::set<std::int64_t> keys;
    for (const auto& o : objects) keys.insert(o->objectId().key);
    return keys;
}

TEST(ModelRoundTrip, EveryEntityAttributeAndRelationshipReadsBackInAnotherContext) {
    StoreFixture store;
    auto writer = store.context();
    const auto& model = *ServiceDataModel::shared();
    std::map<std::string, std::shared_ptr<platform::ManagedObject>> one;
    // The number runs on across entities rather than restarting for each, so neighbouring
    // attributes of one type get different samples.
    int n = 0;
    for (const auto& e : model.entities()) {
        auto o = writer->insertNewObject(e->name());
        for (const auto& a : e->attributes()) o->setValueForKey(a.name, sampleValue(a.type, n++));
        one[e->name()] = o;
    }
    // With one object per entity every relationship can be set at once and
    // the inverses agree.
    for (const auto& e : model.entities()) {
        // This needs its own pass, because a destination may be an entity that comes later in the
        // model and whose object the first loop had not yet made.
        for (const auto& r : e->relationships()) {
            if (r.toMany)
                one[e->name()]->addObjectForKey(r.name, one[r.destination]);
            else
                one[e->name()]->setObjectForKey(r.name, one[r.destination]);
        }
    }
    platform::StoreError error;
    ASSERT_TRUE(writer->save(&error)) << error.description;

    // A second context has to build its objects from the saved rows. Asking the writer again could
    // simply return the objects already in memory.
    auto reader = store.context();
    // Restarting at 0 and walking entities and attributes in the same order gives each attribute
    // the number it was written with.
    n = 0;
    for (const auto& e : model.entities()) {
        SCOPED_TRACE(e->name());
        auto o = reader->objectWithId(one[e->name()]->objectId());
        ASSERT_NE(o, nullptr);
        // A mismatch here does not end the test, and the number still advances, so one wrong
        // attribute does not shift the expected values of those after it.
        for (const auto& a : e->attributes())
            EXPECT_EQ(o->valueForKey(a.name), sampleValue(a.type, n++)) << a.name;
        for (const auto& r : e->relationships()) {
            std::set<std::int64_t> expected{one[r.destination]->objectId().key};
            if (r.toMany) {
                EXPECT_EQ(keysOf(o->objectsForKey(r.name)), expected) << r.name;
            } else {
                auto target = o->objectForKey(r.name);
                ASSERT_NE(target, nullptr) << r.name;
                EXPECT_EQ(target->objectId(), one[r.destination]->objectId()) << r.name;
            }
        }
    }
    // The count is fixed here, so adding or removing a template in the model means changing this
    // number too.
    EXPECT_EQ(model.fetchRequestTemplateNames().size(), 15u);
}

// The typed accessors name the right stored values (the last slots of the
// widest entities catch an off-by-one in the generated code).
TEST(ModelRoundTrip, TypedAccessorsMatchTheModelNames) {
    StoreFixture store;
    auto c = store.context();
    auto job = c->insertNew<JobInfo>();
    job->setReleasePaymentText("pay");
    job->setReleaseCodeExpiration(platform::StoreDate(std::chrono::seconds(5)));
    job->setExternalReleaseDone(true);
    EXPECT_EQ(job->valueForKey("ReleasePaymentText"), Value(std::string("pay")));
    EXPECT_EQ(job->valueForKey("externalReleaseDone"), Value(true));
    auto capability = c->insertNew<Capability>();
    capability->setHideDirectoryAccelerator(1);
    capability->setJobMaximumFileSize(2.5);
    EXPECT_EQ(capability->valueForKey("hideDirectoryAccelerator"), Value(std::int64_t{1}));
    EXPECT_EQ(capability->jobMaximumFileSize(), 2.5);
    auto settings = c->insertNew<Settings>();
    // An attribute never set reads as an empty optional, and setting nullopt leaves it as nothing
    // rather than as some default value.
    EXPECT_FALSE(settings->dbLeakCleanup().has_value());
    settings->setDbLeakCleanup(std::nullopt);
    EXPECT_TRUE(platform::isNothing(settings->valueForKey("dbLeakCleanup")));
}

TEST(ModelRoundTrip, DirectoryTypeFlagsIgnoreCaseAndMissingTypeIsEnterprise) {
    StoreFixture store;
    auto c = store.context();
    // At most one flag holds for a type. Only a missing type falls back to enterprise: "PARTNER"
    // and "other" are present but unmatched, so all three flags stay false.
    const struct {
        std::optional<std::string> type;
        bool enterprise, ppl, wifi;
    } cases[] = {{"enterprise", true, false, false}, {std::nullopt, true, false, false},
                 {"PPL", false, true, false},        {"Wifi", false, false, true},
                 {"PARTNER", false, false, false},   {"other", false, false, false}};
    for (const auto& k : cases) {
        auto d = c->insertNew<LMDirectory>();
        d->setType(k.type);
        EXPECT_EQ(d->isEnterprise(), k.enterprise) << k.type.value_or("(none)");
        EXPECT_EQ(d->isPPL(), k.ppl);
        EXPECT_EQ(d->isWIFI(), k.wifi);
    }
}

TEST(ModelRoundTrip, NotOnServerIsNotStoredAndIsForgottenOnRefresh) {
    StoreFixture store;
    auto c = store.context();
    auto link = c->insertNew<Link>();
    EXPECT_FALSE(link->notOnServer());
    link->setNotOnServer(true);
    ASSERT_TRUE(c->save());
    EXPECT_TRUE(link->notOnServer());
    // The flag lives on the object in memory, so saving leaves it set on this one, while another
    // context's object for the same row starts at false.
    EXPECT_FALSE(store.context()->objectWithId<Link>(link->objectId())->notOnServer());
    c->refreshObjectMergeChanges(link, false);
    EXPECT_FALSE(link->notOnServer());
}

}  // namespace
}  // namespace lumora::test
