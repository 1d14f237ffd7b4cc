// The queries and updates of the store by meaning: which row each lookup
// answers, the saved services and their order, the bounded last-used list,
// the favourite toggle, the secure-services update, the clean-ups, and what a
// store that is not there answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>

#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/Favorite.h"
#include "Services/DataModel/HostSecurity.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/JobSettings.h"
#include "Services/DataModel/KVACPrinter.h"
#include "Services/DataModel/LastUsed.h"
#include "Services/DataModel/Secure.h"
#include "Services/DataModel/Settings.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/ManualClockFixture.h"

namespace lumora::test {
namespace {

using DAH = DataAccessHelper;
using DMS = DataModelService;
using Ctx = std::shared_ptr<LMManagedObjectContext>;

// A null service reads "-", a missing identifier "?" and a missing directory "none", so a failed
// comparison names what was absent instead of crashing. Service S1 in directory lumora becomes
// "S1@lumora", which keeps it apart from the S1 of lumoraPPL.
std::string label(const std::shared_ptr<Service>& s) {
    if (!s) return "-";
    auto d = s->Directory();
    return s->ServiceId().value_or("?") + "@" + (d ? d->DirectoryId().value_or("?") : std::string("none"));
}

std::vector<std::string> labels(const std::vector<std::shared_ptr<Service>>& services) {
    std::vector<std::string> out;
    for (const auto& s : services) out.push_back(label(s));
    return out;
}

// The request carries no predicate, so the context hands back the whole entity. Tests that go on
// from a returned row to its service keep the context in a variable, which holds it alive for as
// long as the rows are read.
template <class Row>
std::vector<std::shared_ptr<Row>> all(const Ctx& c) {
    return c->fetch<Row>(platform::FetchRequest(Row::kEntityName));
}

// Services of the rows of an entity that point to one, as labels, sorted.
template <class Row>
std::multiset<std::string> servicesOf(const Ctx& c) {
    // A multiset keeps duplicates, so two marks on one service show up as two equal labels, where
    // a plain set would hide the second. It also sorts, which frees the comparisons from the order
    // of the fetch.
    std::multiset<std::string> out;
    for (const auto& row : all<Row>(c)) out.insert(label(row->Service()));
    return out;
}

class DataAccessHelperTest : public ::testing::Test {
protected:
    // Members are built in this order, so the clock is already under manual control when the store
    // and its context are made. Wall time then stands still until a test advances it, which is why
    // timestamps can be compared for equality below.
    ScopedManualClock time{false};
    StoreFixture store;
    Ctx c = store.context();

    std::shared_ptr<LMDirectory> dir(const std::string& id, const std::string& type) {
        return StoreFixture::directory(*c, id, type);
    }
    std::shared_ptr<Service> svc(const std::string& id, const std::shared_ptr<LMDirectory>& d) {
        return StoreFixture::service(*c, id, d);
    }
    // Inserts without saving. Leaving out the service gives a job that points to none, a case the
    // saved-services test relies on.
    std::shared_ptr<JobInfo> job(const std::string& id, const std::shared_ptr<LMDirectory>& d,
                                 const std::shared_ptr<Service>& s = nullptr) {
        auto j = c->insertNew<JobInfo>();
        j->setJobId(id);
        j->setDirectory(d);
        if (s) j->setService(s);
        return j;
    }
    // Inserts an unsaved row of the given mark type for the service. A larger secondsAgo makes the
    // row older, so a test can order marks without moving the clock.
    template <class Row>
    std::shared_ptr<Row> mark(const std::shared_ptr<Service>& s, int secondsAgo = 0) {
        auto row = c->insertNew<Row>();
        row->setService(s);
        // The test is made at compile time, so for Secure the setTimestamp call is dropped from
        // the instantiation and that type need not offer it. With a plain if, the call would have
        // to compile for Secure too; secondsAgo has no effect there.
        if constexpr (!std::is_same_v<Row, Secure>)
            row->setTimestamp(platform::Runtime::wallNow() - std::chrono::seconds(secondsAgo));
        return row;
    }
    // A failed ASSERT returns from the function it stands in, which here is this helper. The test
    // is marked as failed, but its body carries on with the next statement.
    void saveAll() { ASSERT_TRUE(c->save()); }
};

// ---------------------------------------------------------------------------
// Lookups

TEST_F(DataAccessHelperTest, LookupsAnswerTheRowOfExactlyThatKey) {
    // The rows share parts of their keys: S1 and J1 exist in two directories, h.example has a row
    // for two schemes, and two directories are of type PARTNER. A lookup that left out one part of
    // its key could therefore answer a neighbour's row, and the label would show it.
    auto ppl = dir("lumoraPPL", "PPL");
    auto ent = dir("lumora", "ENTERPRISE");
    dir("lumoraWIFI", "WIFI");
    auto p1 = dir("p1", "PARTNER");
    dir("p2", "PARTNER");
    auto s1ppl = svc("S1", ppl);
    auto s1ent = svc("S1", ent);
    svc("S2", p1);
    // The two jobs have the same JobId, so the status codes 4 and 10 serve with the directory to
    // tell which of them a query answered.
    job("J1", ppl, s1ppl)->setStatusCode(4);
    job("J1", ent, s1ent)->setStatusCode(10);
    // The first element names std::tuple and so fixes the element type; the bare braces after it
    // are converted to that same type.
    for (auto [host, scheme, level] :
         {std::tuple{"h.example", "https", 2}, {"h.example", "http", 4}, {"other.example", "https", 1}}) {
        auto h = c->insertNew<HostSecurity>();
        h->setHost(host);
        h->setScheme(scheme);
        h->setSecurityLevel(level);
    }
    for (auto [directory, bits] : {std::pair{"lumora", 54}, {"elsewhere", 2}}) {
        auto js = c->insertNew<JobSettings>();
        js->setDirectory(directory);
        js->setBitmask(bits);
    }
    // The queries use a second context, which can find these rows once they are in the store.
    // Without this save the lookups would have nothing to match.
    saveAll();

    // Every query runs on another context, as a task's would.
    auto t = store.context();
    auto dirLabel = [](const std::shared_ptr<LMDirectory>& d) {
        return d ? d->DirectoryId().value_or("?") + "/" + d->Type().value_or("?") : std::string("nothing");
    };
    // The directory is followed without a null check, which holds because both jobs of this test
    // were given one. A job without a directory would need a guard here.
    auto jobLabel = [](const std::shared_ptr<JobInfo>& j) {
        return j ? j->JobId().value_or("?") + "@" + j->Directory()->DirectoryId().value_or("?") + " " +
                       std::to_string(j->StatusCode().value_or(-1))
                 : std::string("nothing");
    };
    // Turns a null service into "nothing", the word the other labels use, where label() alone
    // would answer "-".
    auto svcLabel = [](const std::shared_ptr<Service>& s) { return s ? label(s) : std::string("nothing"); };
    auto hostLabel = [](const std::shared_ptr<HostSecurity>& h) {
        return h ? h->host().value_or("?") + " " + h->scheme().value_or("?") + " " +
                       std::to_string(h->securityLevel().value_or(-1))
                 : std::string("nothing");
    };
    auto settingsLabel = [](const std::shared_ptr<JobSettings>& s) {
        return s ? s->directory().value_or("?") + " " + std::to_string(s->bitmask().value_or(-1))
                 : std::string("nothing");
    };

    // Queries are stored as functions and run in the loop below, so a result is compared right
    // beside its case name. The lambdas capture the context and the label helpers by reference and
    // must not outlive this test body.
    const struct {
        const char* name;
        std::function<std::string()> query;
        std::string expected;
    } cases[] = {
        {"directory by id and type",
         [&] { return dirLabel(DAH::getDirectoryWithIdAndTypeOnContext("lumoraPPL", "PPL", t)); },
         "lumoraPPL/PPL"},
        {"directory id with the wrong type",
         [&] { return dirLabel(DAH::getDirectoryWithIdAndTypeOnContext("lumoraPPL", "ENTERPRISE", t)); },
         "nothing"},
        {"directory id in another case",
         [&] { return dirLabel(DAH::getDirectoryWithIdAndTypeOnContext("LUMORAPPL", "PPL", t)); }, "nothing"},
        {"directory of type PPL", [&] { return dirLabel(DAH::getDirectoryOfTypeOnContext("PPL", t)); },
         "lumoraPPL/PPL"},
        {"directory of type WIFI", [&] { return dirLabel(DAH::getDirectoryOfTypeOnContext("WIFI", t)); },
         "lumoraWIFI/WIFI"},
        {"directory of a type nobody has",
         [&] { return dirLabel(DAH::getDirectoryOfTypeOnContext("LUMORA", t)); }, "nothing"},
        {"directories of type PARTNER",
         [&] { return std::to_string(DAH::getDirectoriesOfTypeOnContext("PARTNER", t).size()); }, "2"},
        {"job history", [&] { return std::to_string(DAH::getJobHistoryOnContext(t).size()); }, "2"},
        {"job by id, directory and type",
         [&] { return jobLabel(DAH::getJobWithIdDirectoryIdTypeOnContext("J1", "lumora", "ENTERPRISE", t)); },
         "J1@lumora 10"},
        {"job id in a directory of another type",
         [&] { return jobLabel(DAH::getJobWithIdDirectoryIdTypeOnContext("J1", "lumora", "PPL", t)); },
         "nothing"},
        {"job by id and directory",
         [&] { return jobLabel(DAH::getJobWithIdDirectoryIdOnContext("J1", "lumoraPPL", t)); },
         "J1@lumoraPPL 4"},
        {"unknown job", [&] { return jobLabel(DAH::getJobWithIdDirectoryIdOnContext("J9", "lumoraPPL", t)); },
         "nothing"},
        {"service of the enterprise directory",
         [&] {
             // S1 is in lumoraPPL as well as in lumora, so the identifier alone would match two
             // rows. The directory has to decide, and the label's "@lumora" proves that it did.
             return svcLabel(DAH::getServiceWithIdAndDirectoryIdAndDirectoryTypeOnContext("S1", "lumora",
                                                                                          "ENTERPRISE", t));
         },
         "S1@lumora"},
        {"service of a partner directory",
         [&] {
             return svcLabel(
                 DAH::getServiceWithIdAndDirectoryIdAndDirectoryTypeOnContext("S2", "p1", "PARTNER", t));
         },
         "S2@p1"},
        {"service asked for in the wrong directory",
         [&] {
             // S2 exists, and so does the directory lumoraPPL, but S2 belongs to p1. The query
             // must answer nothing rather than fall back on a match by identifier.
             return svcLabel(
                 DAH::getServiceWithIdAndDirectoryIdAndDirectoryTypeOnContext("S2", "lumoraPPL", "PPL", t));
         },
         "nothing"},
        {"host security over https",
         [&] { return hostLabel(DAH::getSecurityForHostWithSchemeOnContext("h.example", "https", t)); },
         "h.example https 2"},
        {"host security over http is its own row",
         [&] { return hostLabel(DAH::getSecurityForHostWithSchemeOnContext("h.example", "http", t)); },
         "h.example http 4"},
        {"scheme the host was never probed on",
         [&] { return hostLabel(DAH::getSecurityForHostWithSchemeOnContext("other.example", "http", t)); },
         "nothing"},
        {"every host security", [&] { return std::to_string(DAH::getHostSecuritiesOnContext(t).size()); },
         "3"},
        {"job settings of a directory",
         [&] { return settingsLabel(DAH::getJobSettingsForDirectoryIdOnContext("lumora", t)); }, "lumora 54"},
        {"job settings of a directory without any",
         [&] { return settingsLabel(DAH::getJobSettingsForDirectoryIdOnContext("lumoraPPL", t)); },
         "nothing"},
        {"framework settings before the row exists",
         [&] { return DAH::getFrameworkSettingsonContext(t) ? "row" : "nothing"; }, "nothing"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run shows the result of the whole
    // table; the case name is added to the message because the line number is the same for all of
    // them.
    for (const auto& k : cases) EXPECT_EQ(k.query(), k.expected) << k.name;
}

// Runs the queries against a service whose store could not be opened. They must answer null or an
// empty list, and the table records which of them also fill in the error they are handed.
TEST_F(DataAccessHelperTest, WithoutAStoreQueriesAnswerNothingAndReportOnlyWhereTheyShould) {
    // A damaged file is set aside: this run has no store.
    TempDir dir("lumora-nostore");
    // The bytes lack the header of an SQLite database, so opening must fail. The stream is a
    // temporary and closes at the end of this statement, so the whole content is on disk before
    // the service below looks at it. The local dir hides the fixture's helper of that name, hence
    // StoreFixture::directory further down.
    std::ofstream(dir.path() / DMS::kStoreFileName) << std::string(4096, 'x');
    DataModelService broken(dir.path());
    ASSERT_EQ(broken.storeOpenOutcome(), platform::StoreOpenOutcome::SetAside);
    auto n = broken.newPrivateContext();

    // reportsError states whether the error object must be filled in. It is false for the two job
    // lookups, which are given the pointer but leave it untouched, and for the saved services,
    // whose call here takes no error at all.
    const struct {
        const char* name;
        std::function<bool(platform::StoreError*)> answersNothing;
        bool reportsError;
    } cases[] = {
        {"directory", [&](auto* e) { return !DAH::getDirectoryWithIdAndTypeOnContext("d", "PPL", n, e); },
         true},
        {"directories", [&](auto* e) { return DAH::getDirectoriesOfTypeOnContext("PPL", n, e).empty(); },
         true},
        {"job history", [&](auto* e) { return DAH::getJobHistoryOnContext(n, e).empty(); }, true},
        {"job by id and type",
         [&](auto* e) { return !DAH::getJobWithIdDirectoryIdTypeOnContext("j", "d", "PPL", n, e); }, false},
        {"job by id", [&](auto* e) { return !DAH::getJobWithIdDirectoryIdOnContext("j", "d", n, e); }, false},
        {"service",
         [&](auto* e) {
             return !DAH::getServiceWithIdAndDirectoryIdAndDirectoryTypeOnContext("s", "d", "PPL", n, e);
         },
         true},
        {"host security",
         [&](auto* e) { return !DAH::getSecurityForHostWithSchemeOnContext("h", "https", n, e); }, true},
        {"job settings", [&](auto* e) { return !DAH::getJobSettingsForDirectoryIdOnContext("d", n, e); },
         true},
        {"framework settings", [&](auto* e) { return !DAH::getFrameworkSettingsonContext(n, e); }, true},
        {"saved services", [&](auto*) { return DAH::getSavedServices(n).empty(); }, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A new error object is made for each case, so a report left by one query cannot count for
        // the next. An empty domain is read as "nothing was reported".
        platform::StoreError error;
        EXPECT_TRUE(k.answersNothing(&error));
        EXPECT_EQ(!error.domain.empty(), k.reportsError) << error.description;
        // The same query runs again with a null error pointer, since callers may leave it out. A
        // query that wrote its report without checking the pointer would crash here.
        EXPECT_TRUE(k.answersNothing(nullptr));
    }

    // The clean-up finds nothing to remove and has nothing to save.
    EXPECT_TRUE(DAH::cleanUpServicesOnContext(n));
    // The secure update answers NO when its fetch failed, and a missing
    // context or directory is no crash.
    auto d = StoreFixture::directory(*n, "d", "PPL");
    EXPECT_FALSE(DAH::updateSecureServicesDirectoryOnContext({}, d, n));
    // This call uses the fixture's working store, so the refusal comes from the null directory and
    // not from a failing fetch as in the line before.
    EXPECT_FALSE(DAH::updateSecureServicesDirectoryOnContext({}, nullptr, c));
    EXPECT_EQ(DAH::getDirectoryOfTypeOnContext("PPL", nullptr), nullptr);
    EXPECT_TRUE(DAH::getSavedServices(Ctx()).empty());
}

// ---------------------------------------------------------------------------
// Saved services

TEST_F(DataAccessHelperTest, SavedServicesComeOnceInTheOrderFavouritesLastUsedSecureJobs) {
    // The sources are read as favourites, last used, secure, jobs, and a service already listed is
    // passed over. Favourites give FAV; last used adds USED and skips FAV; secure adds SEC and
    // skips FAV; jobs add JOB. SEARCH-RESULT is held by none of them and stays out.
    auto ppl = dir("lumoraPPL", "PPL");
    auto fav = svc("FAV", ppl);
    auto used = svc("USED", ppl);
    auto secure = svc("SEC", ppl);
    auto printed = svc("JOB", ppl);
    svc("SEARCH-RESULT", ppl);
    // Jobs come last although they are inserted first; the favourite is
    // also last used, secure and printed to, and still comes once, first.
    job("J1", ppl, fav);
    job("J2", ppl, printed);
    // This job, the bare Secure and the bare Favorite below point to no service. They must be
    // skipped, as an unguarded entry would put a "-" into the labels.
    job("J3", ppl);  // no service
    mark<Secure>(secure);
    mark<Secure>(fav);
    c->insertNew<Secure>();  // no service
    mark<LastUsed>(used);
    mark<LastUsed>(fav, 5);
    mark<Favorite>(fav);
    c->insertNew<Favorite>();  // no service

    const std::vector<std::string> expected = {"FAV@lumoraPPL", "USED@lumoraPPL", "SEC@lumoraPPL",
                                               "JOB@lumoraPPL"};
    // The first reading takes place while the rows are still pending in their own context, the
    // second after the save from a context that has to load them. Both must give the same order.
    EXPECT_EQ(labels(DAH::getSavedServices(c)), expected) << "unsaved, on the context that made them";
    saveAll();
    EXPECT_EQ(labels(DAH::getSavedServices(store.context())), expected) << "saved, on another context";
}

// ---------------------------------------------------------------------------
// Last used

TEST_F(DataAccessHelperTest, PrintingToTheSameServiceAgainMovesItsOneRowForward) {
    // S1 exists in both directories, so the later steps can show that a last-used row belongs to a
    // service in its directory and not to a ServiceId.
    auto ppl = dir("lumoraPPL", "PPL");
    auto ent = dir("lumora", "ENTERPRISE");
    auto s = svc("S1", ppl);
    auto sameIdElsewhere = svc("S1", ent);
    saveAll();
    DAH::updateLastUsedOnContextAddService(c, s);
    auto first = platform::Runtime::wallNow();
    // No time passes between the first update and the reading of the clock, so "first" equals the
    // timestamp of the new row. After 60 seconds the second print must leave first + 60 on that
    // row.
    time.clock().advance(std::chrono::seconds(60));

    // The service handed in comes from another context (a screen's).
    auto screen = store.context();
    // sameObject gives the screen's own object for the saved service. The update works on another
    // context, so it cannot recognise the service by comparing pointers and has to find its own
    // copy before it looks for the row.
    DAH::updateLastUsedOnContextAddService(c, screen->sameObject(s));
    // Reading through a new context shows that the update saved its work itself; this test makes
    // no save after it. One row, not two, proves that the old row was moved forward.
    auto check = store.context();
    auto rows = all<LastUsed>(check);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->Timestamp(), first + std::chrono::seconds(60));
    EXPECT_EQ(label(rows[0]->Service()), "S1@lumoraPPL");

    // The same ServiceId in another directory is another service.
    DAH::updateLastUsedOnContextAddService(c, screen->sameObject(sameIdElsewhere));
    EXPECT_EQ(servicesOf<LastUsed>(store.context()),
              (std::multiset<std::string>{"S1@lumoraPPL", "S1@lumora"}));

    // Nothing to record.
    DAH::updateLastUsedOnContextAddService(c, nullptr);
    // With either argument null the call must return without effect, so the count stays at the two
    // rows recorded above.
    DAH::updateLastUsedOnContextAddService(nullptr, s);
    EXPECT_EQ(all<LastUsed>(store.context()).size(), 2u);
}

// Covers services whose key is incomplete: two without a ServiceId in the same directory, and two
// called "S" without a directory. Compared by those values they would look alike within their
// pair, although they are four separate rows.
TEST_F(DataAccessHelperTest, ServicesWithoutAnIdentifierAreNotTakenForOneAnother) {
    auto ppl = dir("lumoraPPL", "PPL");
    auto a = svc("", ppl);
    a->setServiceId(std::nullopt);
    auto b = svc("", ppl);
    b->setServiceId(std::nullopt);
    auto homeless = c->insertNew<Service>();
    homeless->setServiceId("S");
    auto homeless2 = c->insertNew<Service>();
    homeless2->setServiceId("S");
    saveAll();
    // Six updates are made for four services, as a and homeless come twice. The repeats must find
    // their own rows again, so both mistakes would show: a mix-up gives fewer than four rows, a
    // missed match gives more.
    for (const auto& s : {a, b, a, homeless, homeless2, homeless})
        DAH::updateLastUsedOnContextAddService(c, s);
    EXPECT_EQ(all<LastUsed>(store.context()).size(), 4u) << "one row per distinct service";
    // The favourite update is a toggle, so taking b for a would clear the mark just set on a. If
    // both pairs were confused, no marks would be left at all; four rows mean that each service
    // kept its own.
    for (const auto& s : {a, b, homeless, homeless2}) DAH::updateFavoriteService(c, s);
    EXPECT_EQ(all<Favorite>(store.context()).size(), 4u);
}

// The list holds 20 rows, and a print removes at most one row beyond that. With 20 rows a new
// service makes 21 and the oldest goes, leaving 20. With 25 rows a new service makes 26 and leaves
// 25, while a listed one adds no row and leaves 24. A longer list thus shrinks step by step and is
// not cut to 20 at once.
TEST_F(DataAccessHelperTest, TheLastUsedListDropsOneOldestRowPerPrint) {
    const struct {
        const char* name;
        int rowsBefore;
        bool printToListed;  // print to the newest listed service, else to a new one
        std::size_t rowsAfter;
        bool oldestDropped;
    } cases[] = {
        {"empty list, new service", 0, false, 1, false},
        {"19 rows, new service", 19, false, 20, false},
        {"20 rows, new service", 20, false, 20, true},
        {"20 rows, listed service", 20, true, 20, false},
        {"25 rows of an older store, new service", 25, false, 25, true},
        {"25 rows of an older store, listed service", 25, true, 24, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A store of its own for every case keeps the rows of one case from counting in the next.
        StoreFixture s;
        auto ctx = s.context();
        auto d = StoreFixture::directory(*ctx, "lumoraPPL", "PPL");
        for (int i = 0; i < k.rowsBefore; ++i) {
            auto row = ctx->insertNew<LastUsed>();
            // Services are numbered from newest to oldest: OLD0 lies 100 seconds back and, with 20
            // rows, OLD19 lies 119 back. The print below is stamped with the present time and so
            // is newer than all of them.
            row->setService(StoreFixture::service(*ctx, "OLD" + std::to_string(i), d));
            // OLD0 is the newest, the last one the oldest.
            row->setTimestamp(platform::Runtime::wallNow() - std::chrono::seconds(100 + i));
        }
        // NEW is saved as a service but has no last-used row yet. It must be in the store, because
        // an update for a service the context cannot find records nothing.
        auto fresh = StoreFixture::service(*ctx, "NEW", d);
        ASSERT_TRUE(ctx->save());
        // OLD0 is fetched by its full key because the loop above did not keep it. Taking front()
        // needs a match, which holds as the two cases that print to a listed service start with 20
        // and 25 rows.
        auto target = k.printToListed
                          ? ctx->fetch<Service>(DMS::fetchServiceWithIdAndDirectoryIdAndDirectoryType(
                                                    "OLD0", "lumoraPPL", "PPL"))
                                .front()
                          : fresh;
        DAH::updateLastUsedOnContextAddService(ctx, target);

        auto after = servicesOf<LastUsed>(s.context());
        EXPECT_EQ(after.size(), k.rowsAfter);
        EXPECT_EQ(after.count(label(target)), 1u);
        if (k.rowsBefore > 0) {
            // With 20 rows the oldest is OLD19@lumoraPPL. Its absence is compared with the flag,
            // so the check works both ways: a row that should have stayed and a row that should
            // have gone each fail.
            std::string oldest = "OLD" + std::to_string(k.rowsBefore - 1) + "@lumoraPPL";
            EXPECT_EQ(after.count(oldest) == 0, k.oldestDropped);
        }
        // The guard keeps the number from falling below zero: with 20 rows the next oldest is
        // OLD18, with none there is nothing to look for.
        if (k.rowsBefore > 1) {
            // Only the oldest goes: the next oldest stays.
            EXPECT_EQ(after.count("OLD" + std::to_string(k.rowsBefore - 2) + "@lumoraPPL"), 1u);
        }
    }
}

// Both updates must turn down a service their context cannot find, and they must do so before
// inserting a mark, or a row without a service would remain.
TEST_F(DataAccessHelperTest, AServiceThatIsNotInTheStoreIsNotRecorded) {
    auto ppl = dir("lumoraPPL", "PPL");
    saveAll();
    // Made in another context and never saved: this context cannot have it.
    auto other = store.context();
    // The directory is first turned into the other context's own object, so the new service and
    // its directory belong to the same context. That works because the directory was saved above.
    auto unsaved = StoreFixture::service(*other, "S", other->sameObject(ppl));
    DAH::updateLastUsedOnContextAddService(c, unsaved);
    DAH::updateFavoriteService(c, unsaved);
    EXPECT_TRUE(all<LastUsed>(store.context()).empty());
    EXPECT_TRUE(all<Favorite>(store.context()).empty());
    // Empty tables alone would not reveal a half-made row still pending in this context, which the
    // next save would write. This check rules that out.
    EXPECT_FALSE(c->hasChanges());
}

// ---------------------------------------------------------------------------
// Favourites

TEST_F(DataAccessHelperTest, TheFavouriteToggleSetsAndClearsTheMarkOfThatService) {
    // The marks go through four states: S1@lumoraPPL is set, S1@lumora is added, S1@lumoraPPL is
    // cleared, and finally two marks on equal services are cleared by one call. The S1 of lumora
    // must come through untouched.
    auto ppl = dir("lumoraPPL", "PPL");
    auto ent = dir("lumora", "ENTERPRISE");
    auto s = svc("S1", ppl);
    auto sameIdElsewhere = svc("S1", ent);
    saveAll();
    auto screen = store.context();

    DAH::updateFavoriteService(c, screen->sameObject(s));
    auto check = store.context();
    auto rows = all<Favorite>(check);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(label(rows[0]->Service()), "S1@lumoraPPL");
    EXPECT_EQ(rows[0]->Timestamp(), platform::Runtime::wallNow());

    DAH::updateFavoriteService(c, screen->sameObject(sameIdElsewhere));
    EXPECT_EQ(servicesOf<Favorite>(store.context()),
              (std::multiset<std::string>{"S1@lumoraPPL", "S1@lumora"}));
    // The mark was set through the screen's object and is cleared through this context's own. The
    // toggle therefore goes by the stored service, whichever context the object comes from.
    DAH::updateFavoriteService(c, s);
    EXPECT_EQ(servicesOf<Favorite>(store.context()), (std::multiset<std::string>{"S1@lumora"}));

    // A store holding the same service twice (same identifier, same
    // directory), each marked: one toggle clears the mark of both.
    auto copy = svc("S1", ppl);
    // If the toggle removed just the mark of the copy it was given, the mark of the first row
    // would keep S1@lumoraPPL among the favourites and the user's tap would seem to do nothing.
    mark<Favorite>(s);
    mark<Favorite>(copy, 10);
    saveAll();
    DAH::updateFavoriteService(c, copy);
    EXPECT_EQ(servicesOf<Favorite>(store.context()), (std::multiset<std::string>{"S1@lumora"}));
}

// ---------------------------------------------------------------------------
// Secure services

TEST_F(DataAccessHelperTest, TheSecureUpdateKeepsOnlyTheListedServicesOfThatDirectoryAndDoesNotSave) {
    // Four marks are set and B alone is listed for lumoraPPL. A and C of that directory lose
    // theirs, B keeps its own, and the A of lumora stays because the update is limited to the
    // directory it was given.
    auto ppl = dir("lumoraPPL", "PPL");
    auto ent = dir("lumora", "ENTERPRISE");
    auto a = svc("A", ppl);
    auto b = svc("B", ppl);
    auto cc = svc("C", ppl);
    auto elsewhere = svc("A", ent);
    for (const auto& s : {a, b, cc, elsewhere}) mark<Secure>(s);
    saveAll();

    // The header's list comes from the parser's context, not this one.
    auto parser = store.context();
    ASSERT_TRUE(DAH::updateSecureServicesDirectoryOnContext({parser->sameObject(b)}, ppl, c));
    // The updating context already sees two marks while a new context still reads four. The caller
    // decides when the removal is written, so a caller that forgets to save loses it.
    EXPECT_EQ(servicesOf<Secure>(c), (std::multiset<std::string>{"B@lumoraPPL", "A@lumora"}));
    EXPECT_EQ(all<Secure>(store.context()).size(), 4u) << "nothing is saved by the update";
    saveAll();
    EXPECT_EQ(servicesOf<Secure>(store.context()), (std::multiset<std::string>{"B@lumoraPPL", "A@lumora"}));

    // A directory with no secure rows: nothing to do, and YES.
    auto wifi = dir("lumoraWIFI", "WIFI");
    // An empty list is also passed here, but this directory has no marks to compare it with. The
    // answer is true, unlike the false given when the fetch fails, and the two remaining marks
    // stay.
    EXPECT_TRUE(DAH::updateSecureServicesDirectoryOnContext({}, wifi, c));
    EXPECT_EQ(servicesOf<Secure>(c).size(), 2u);
}

// ---------------------------------------------------------------------------
// Clean-ups

TEST_F(DataAccessHelperTest, TheServicesCleanUpKeepsOnlyServicesSomethingHoldsInAnExistingDirectory) {
    // Of the six services, RESULT goes because nothing points to it, and FAV-ORPHAN goes although
    // it is a favourite, because its directory no longer exists. The other four show that one mark
    // or one job is enough to hold a service.
    auto ppl = dir("lumoraPPL", "PPL");
    auto gone = dir("p-gone", "PARTNER");
    auto favourite = svc("FAV", ppl);
    auto printed = svc("JOB", ppl);
    auto used = svc("USED", ppl);
    auto secure = svc("SEC", ppl);
    svc("RESULT", ppl);
    auto orphanFavourite = svc("FAV-ORPHAN", gone);
    mark<Favorite>(favourite);
    mark<Favorite>(orphanFavourite);
    job("J", ppl, printed);
    mark<LastUsed>(used);
    mark<Secure>(secure);
    saveAll();
    c->deleteObject(gone);  // the directory is removed; its service stays
    saveAll();
    // Makes sure that deleting the directory did not take its service along. Otherwise FAV-ORPHAN
    // would be missing before the clean-up began and the final check would prove nothing about it.
    ASSERT_EQ(all<Service>(c).size(), 6u);

    auto task = store.context();
    platform::StoreError error;
    EXPECT_TRUE(DAH::cleanUpServicesOnContext(task, &error)) << error.description;
    // Unlike the clean-up of a collection, this one saves its own context. Nothing is left
    // pending, and the new context below already sees the result.
    EXPECT_FALSE(task->hasChanges());
    std::multiset<std::string> left;
    auto check = store.context();
    for (const auto& s : all<Service>(check)) left.insert(label(s));
    EXPECT_EQ(left, (std::multiset<std::string>{"FAV@lumoraPPL", "JOB@lumoraPPL", "USED@lumoraPPL",
                                                "SEC@lumoraPPL"}));
}

TEST_F(DataAccessHelperTest, CleanUpOfACollectionDeletesItsRowsInTheGivenContextWithoutSaving) {
    auto ppl = dir("lumoraPPL", "PPL");
    for (const char* id : {"A", "B", "C"}) svc(id, ppl);
    saveAll();
    // Rows of another context are deleted as this context's copies.
    auto other = store.context();
    auto rows = all<Service>(other);
    // Takes B out of the list to be deleted, so A and C remain, followed by the null entry added
    // next, which the clean-up has to step over.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](auto& s) { return s->ServiceId() == "B"; }),
               rows.end());
    rows.push_back(nullptr);
    DAH::cleanUpCollectionInContext(rows, c);
    // The context given to the clean-up is down to one service while the store still has three.
    // The deletion becomes visible to others with the save that follows.
    EXPECT_EQ(all<Service>(c).size(), 1u);
    EXPECT_EQ(all<Service>(store.context()).size(), 3u) << "not saved yet";
    saveAll();
    auto check = store.context();
    auto left = all<Service>(check);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->ServiceId(), "B");
    // With a null context the call must return without touching the rows, although two of them are
    // real objects.
    DAH::cleanUpCollectionInContext(rows, nullptr);
}

// Removal saves by itself: the context has nothing pending afterwards, and a new context finds the
// table empty without a save in this test.
TEST_F(DataAccessHelperTest, AccessControlPrintersAreListedAndRemovedTogether) {
    for (const char* ip : {"10.0.0.1", "10.0.0.2"}) c->insertNew<KVACPrinter>()->setIp(ip);
    saveAll();
    auto t = store.context();
    EXPECT_EQ(DAH::getKVACPrinters(t).size(), 2u);
    DAH::removeKVACPrinters(t);
    EXPECT_FALSE(t->hasChanges());
    EXPECT_TRUE(DAH::getKVACPrinters(store.context()).empty());
}

// ---------------------------------------------------------------------------
// Main-context forms (the process's one store)

class DataAccessHelperMainTest : public ::testing::Test {
protected:
    // These tests share the store of the whole process, so rows from an earlier test would still
    // be there. The six entities emptied here are those the two tests below insert. A failed
    // ASSERT in SetUp keeps the test body from running on a store that is not clean.
    void SetUp() override {
        main = DMS::sharedDataModelService().managedObjectContext();
        ASSERT_TRUE(main);
        for (const char* entity :
             {"LastUsed", "Favorites", "Services", "Directories", "HostSecurity", "Settings"})
            for (const auto& row : main->executeFetchRequest(platform::FetchRequest(entity)))
                main->deleteObject(row);
        ASSERT_TRUE(main->save());
    }

    ScopedManualClock time{false};
    Ctx main;
};

TEST_F(DataAccessHelperMainTest, ShortcutListsAreSortedByTimestamp) {
    auto d = StoreFixture::directory(*main, "lumoraPPL", "PPL");
    const std::vector<std::string> printedInOrder = {"A", "B", "C"};
    std::vector<std::shared_ptr<Service>> services;
    for (const auto& id : printedInOrder) services.push_back(StoreFixture::service(*main, id, d));
    ASSERT_TRUE(main->save());
    // A is marked at second 0, B at 1 and C at 2, with both marks of a service carrying the same
    // time. The clock must move between them, or equal timestamps would leave the sorted order
    // open.
    for (const auto& s : services) {
        DAH::updateLastUsed(s);
        DAH::updateFavorite(s);
        time.clock().advance(std::chrono::seconds(1));
    }
    // The rows arrive as plain managed objects, so the service is read by its key and then cast;
    // an object of another type would become null and be labelled "-". Calling value() on a
    // missing result throws, which fails the test.
    auto ids = [](const std::optional<std::vector<std::shared_ptr<platform::ManagedObject>>>& rows) {
        std::vector<std::string> out;
        for (const auto& row : rows.value()) {
            out.push_back(label(std::dynamic_pointer_cast<Service>(row->objectForKey("Service"))));
        }
        return out;
    };
    EXPECT_EQ(ids(DAH::getDataArray("Timestamp", "LastUsed", false)),
              (std::vector<std::string>{"C@lumoraPPL", "B@lumoraPPL", "A@lumoraPPL"}));
    EXPECT_EQ(ids(DAH::getDataArray("Timestamp", "Favorites", true)),
              (std::vector<std::string>{"A@lumoraPPL", "B@lumoraPPL", "C@lumoraPPL"}));
    // Without a sort key the order is not fixed, so the number of rows is checked and nothing
    // more.
    EXPECT_EQ(DAH::getDataArray(std::nullopt, "Services", true).value().size(), 3u);
    // An unknown entity gives no value at all, which lets a caller tell it from a known entity
    // that has no rows.
    EXPECT_FALSE(DAH::getDataArray(std::nullopt, "NoSuchEntity", true).has_value());
    // All three services are favourites and favourites come first, so those marks alone decide
    // this order. The last-used rows repeat the same services and add nothing.
    EXPECT_EQ(labels(DAH::getSavedServices()),
              (std::vector<std::string>{"A@lumoraPPL", "B@lumoraPPL", "C@lumoraPPL"}));

    // Printing to A again puts it first.
    DAH::updateLastUsed(services[0]);
    // The loop left the clock at second 3, so the row of A is now newer than that of C, stamped at
    // 2.
    EXPECT_EQ(ids(DAH::getDataArray("Timestamp", "LastUsed", false)).front(), "A@lumoraPPL");
}

TEST_F(DataAccessHelperMainTest, TrustIsSetOnTheMainContextsCopyAndSaved) {
    auto task = DMS::sharedDataModelService().newPrivateContext();
    auto row = task->insertNew<HostSecurity>();
    row->setHost("h.example");
    row->setScheme("https");
    row->setIsTrusted(false);
    ASSERT_TRUE(task->save());

    DAH::setTrustForHostSecurity(true, row);
    // The trust call saves the main context itself, so no change is left waiting there, and the
    // new context below can read the value from the store.
    EXPECT_FALSE(main->hasChanges());
    auto fresh = DMS::sharedDataModelService().newPrivateContext();
    auto stored = DAH::getSecurityForHostWithSchemeOnContext("h.example", "https", fresh);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->isTrusted(), true);
    // The row passed in served to identify the host. Its own context has not been refreshed, so
    // code that goes on using this object still reads the old value.
    EXPECT_EQ(row->isTrusted(), false) << "the caller's copy is another context's";

    // Framework settings through the main form.
    EXPECT_EQ(DAH::getFrameworkSettings(), nullptr);
    // SetUp removed the settings rows, which is why the lookup above answers null; from here on it
    // must find this one.
    main->insertNew<Settings>()->setDbLeakCleanup(true);
    ASSERT_TRUE(main->save());
    ASSERT_NE(DAH::getFrameworkSettings(), nullptr);
    EXPECT_EQ(DAH::getFrameworkSettings()->dbLeakCleanup(), true);
}

}  // namespace
}  // namespace lumora::test
