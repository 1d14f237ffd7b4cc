// Predicates select the same rows from the store (SQL) and from unsaved
// objects (in memory), and outside values never become SQL.
#include <gtest/gtest.h>

#include <set>

#include "Platform/Store/Predicate.h"
#include "Services/DataModel/Favorite.h"
#include "Services/DataModel/ServiceDataModel.h"
#include "tests/store/StoreTestSupport.h"

namespace lumora::test {
namespace {

using platform::FetchRequest;
using platform::Predicate;
using platform::Value;

struct Case {
    const char* format;
    std::vector<Value> arguments;
    std::set<std::string> expected;  // ServiceIds
};

// S1 (Top 1, Popularity 2.5, dir A/PPL), S2 (Top 5, Name "Shop", dir B/PARTNER),
// S3 (no Top, Name "shop", no directory).
void fill(platform::ManagedObjectContext& c) {
    auto a = StoreFixture::directory(c, "A", "PPL");
    auto b = StoreFixture::directory(c, "B", "PARTNER");
    auto s1 = StoreFixture::service(c, "S1", a);
    s1->setTop(1);
    s1->setPopularity(2.5);
    auto s2 = StoreFixture::service(c, "S2", b);
    s2->setTop(5);
    s2->setName("Shop");
    auto s3 = StoreFixture::service(c, "S3", nullptr);
    s3->setName("shop");
    c.insertNew<Favorite>()->setService(s1);
}

const Case kCases[] = {
    {"ServiceId == 'S1'", {}, {"S1"}},
    {"ServiceId == %@", {std::string("S2")}, {"S2"}},
    {"ServiceId != 'S1'", {}, {"S2", "S3"}},
    {"Top > 1", {}, {"S2"}},
    {"Top <= 5 AND Top >= 1", {}, {"S1", "S2"}},
    {"Top == nil", {}, {"S3"}},
    {"Top != nil", {}, {"S1", "S2"}},
    {"Popularity > 2", {}, {"S1"}},
    {"Name == 'shop'", {}, {"S3"}},
    {"Name ==[c] 'SHOP'", {}, {"S2", "S3"}},
    {"Name !=[c] 'shop'", {}, {"S1"}},
    {"Directory.Type == 'PPL'", {}, {"S1"}},
    {"Directory.Type != 'PPL'", {}, {"S2", "S3"}},
    {"Directory == nil", {}, {"S3"}},
    {"Directory.DirectoryId == 'A' OR Directory.DirectoryId == 'B'", {}, {"S1", "S2"}},
    // Two paths through one relationship; a missing directory is false for
    // every comparison but !=.
    {"Directory.Type == 'PARTNER' AND Directory.DirectoryId == 'B'", {}, {"S2"}},
    {"Directory.Type != 'PPL' AND Directory.DirectoryId != 'B'", {}, {"S3"}},
    {"Directory.Type < 'Q'", {}, {"S1", "S2"}},
    {"Directory.DirectoryId ==[c] 'a' OR Top == 5", {}, {"S1", "S2"}},
    {"NOT (ServiceId == 'S1') AND (Top == 5 OR Name == 'shop')", {}, {"S2", "S3"}},
    {"Favorite != nil", {}, {"S1"}},  // the key is on the far side: evaluated in memory
    {"TRUEPREDICATE", {}, {"S1", "S2", "S3"}},
    {"FALSEPREDICATE", {}, {}},
    {"ServiceId == %@", {std::string("x' OR 1=1 --")}, {}},
    {"Name == \"it's\"", {}, {}},
};

std::set<std::string> idsOf(const std::vector<std::shared_ptr<Service>>& services) {
    std::set<std::string> ids;
    for (const auto& s : services) ids.insert(s->ServiceId().value_or("?"));
    return ids;
}

// The services of fill() saved in one store and read through a fresh
// context, and unsaved in a context of another: a request must select the
// same from both.
struct SavedAndUnsaved {
    SavedAndUnsaved() {
        auto saved = store.context();
        fill(*saved);
        stored = saved->save();
        reader = store.context();
        fill(*unsaved);
    }
    void expectSelects(const FetchRequest& request, const std::set<std::string>& expected) const {
        platform::StoreError error;
        EXPECT_EQ(idsOf(reader->fetch<Service>(request, &error)), expected);
        EXPECT_TRUE(error.domain.empty()) << error.description;
        EXPECT_EQ(idsOf(unsaved->fetch<Service>(request)), expected);
    }

    StoreFixture store;
    StoreFixture otherStore;
    bool stored = false;
    std::shared_ptr<LMManagedObjectContext> reader;
    std::shared_ptr<LMManagedObjectContext> unsaved = otherStore.context();
};

TEST(Predicate, StoreAndMemorySelectTheSameRows) {
    const SavedAndUnsaved stores;
    ASSERT_TRUE(stores.stored);
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.format);
        stores.expectSelects(FetchRequest("Services", Predicate::parse(k.format, k.arguments)), k.expected);
    }
}

// A template's lookups share their SQL by shape: a value given as nil or
// not, in any order, still selects what the values say, and the template
// itself, a variable left, stays an invalid request.
TEST(Predicate, OneTemplateSelectsRightWhateverShapeItsValuesTake) {
    struct Lookup {
        Value directory;
        Value top;
        std::set<std::string> expected;
    };
    const Value none;
    const Lookup lookups[] = {
        {std::string("A"), std::int64_t{5}, {"S1", "S2"}},
        {std::string("Z"), none, {"S3"}},
        {std::string("B"), none, {"S2", "S3"}},
        {std::string("Z"), std::int64_t{5}, {"S2"}},
        {std::string("A"), std::int64_t{1}, {"S1"}},
        {std::string("Z"), std::int64_t{1}, {"S1"}},
    };
    const SavedAndUnsaved stores;
    ASSERT_TRUE(stores.stored);
    const auto templ = Predicate::parse("Directory.DirectoryId == $D OR Top == $TOP");
    for (const auto& l : lookups) {
        const auto predicate = templ.substituting({{"D", l.directory}, {"TOP", l.top}});
        SCOPED_TRACE(predicate.description());
        stores.expectSelects(FetchRequest("Services", predicate), l.expected);
    }
    platform::StoreError error;
    EXPECT_TRUE(stores.reader->executeFetchRequest(FetchRequest("Services", templ), &error).empty());
    EXPECT_EQ(error.code, platform::kStoreErrorInvalidRequest) << error.description;
}

TEST(Predicate, TemplatesNeedEveryVariableAndRejectBadText) {
    const auto& model = *ServiceDataModel::shared();
    EXPECT_THROW(
        model.fetchRequestFromTemplate("DirectoryWithIdAndType", {{"DIRECTORY_ID", std::string("x")}}),
        std::invalid_argument);
    EXPECT_THROW(model.fetchRequestFromTemplate("NoSuchTemplate"), std::invalid_argument);
    for (const char* bad : {"", "ServiceId ==", "== 'x'", "ServiceId == 'x", "ServiceId < [c] 'x'", "A == %@",
                            "(ServiceId == 'x'", "ServiceId == 'x' AND"})
        EXPECT_THROW(Predicate::parse(bad), std::invalid_argument) << bad;
    EXPECT_THROW(Predicate::parse("A == 1", {Value(std::int64_t{2})}), std::invalid_argument);
}

TEST(Predicate, UnknownKeysAndEntitiesAreFailedFetches) {
    StoreFixture store;
    auto c = store.context();
    for (const FetchRequest& request :
         {FetchRequest("Services", Predicate::parse("NoSuchKey == 1")), FetchRequest("NoSuchEntity"),
          FetchRequest("Services", Predicate::parse("Links.Type == 'PHONE'"))}) {
        platform::StoreError error;
        EXPECT_TRUE(c->executeFetchRequest(request, &error).empty());
        EXPECT_EQ(error.code, platform::kStoreErrorInvalidRequest) << error.description;
    }
}

TEST(Predicate, SortAndLimit) {
    StoreFixture store;
    auto c = store.context();
    fill(*c);
    FetchRequest request("Services");
    request.sortDescriptors = {{"Top", false}};
    auto rows = c->fetch<Service>(request);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->ServiceId(), "S2");
    EXPECT_EQ(rows[2]->ServiceId(), "S3");  // nothing sorts first ascending, so last here
    request.fetchLimit = 1;
    EXPECT_EQ(c->fetch<Service>(request).size(), 1u);
}

}  // namespace
}  // namespace lumora::test
