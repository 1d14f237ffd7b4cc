// Classification of destinations against the pending content, and the copy
// of the content a destination is handed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Destinations/PendingContent/PendingContentSupport.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Graphics/Image.h"
#include "Services/DataModel/Capability.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/LMManagedObjectContext.h"
#include "Services/DataModel/Service.h"
#include "Sources/Model/PrintableContent.h"
#include "tests/support/TempDir.h"

namespace lumora {
namespace {

using Level = ContentSupportLevel;

// One pending item: an e-mail body rendition, or a file typed by its name.
struct Item {
    // Also becomes the last part of the item's path, and for a plain file its extension decides
    // the type.
    std::string name;
    bool emailBody = false;
};
Item body(std::string name) {
    return {std::move(name), true};
}
// The flag matters even when the names are alike: file("page.html") counts as an ordinary file at
// an enterprise, while an e-mail body with .html in its name is left out there.
Item file(std::string name) {
    return {std::move(name), false};
}

// Stands for a directory whose type is not set, which is treated like an enterprise one, unlike a
// type that is merely unknown.
const std::optional<std::string> kNoType;
const std::optional<std::string> kPublic = "PPL";
const std::optional<std::string> kEnterprise = "ENTERPRISE";

// Directories and services are inserted into a private context and handed straight to
// PendingContentSupport. Because the pending items point at files that do not exist, the tests of
// this class depend on types and names and not on sizes.
class PendingContentSupportTest : public ::testing::Test {
protected:
    // Creates the shared data model once, ahead of the first fixture, whose context_ is
    // initialised from it.
    static void SetUpTestSuite() { DataModelService::sharedDataModelService(); }
    // One test sets the resources folder. Clearing it here and not at the end of that test also
    // covers a run that stops at a failed ASSERT.
    void TearDown() override { platform::MainBundle::setResourcesFolder(std::nullopt); }

    // A directory of that Type accepting the listed extensions; no
    // Capabilities record at all when `accepted` is nothing.
    std::shared_ptr<LMDirectory> directory(std::optional<std::string> type,
                                           std::optional<std::string> accepted) {
        auto directory = context_->insertNew<LMDirectory>();
        directory->setType(std::move(type));
        // The counter gives each directory of a test an id of its own, so two directories are not
        // taken for the same one.
        directory->setDirectoryId("dir-" + std::to_string(++counter_));
        // A directory without this record accepts nothing, whereas "*" accepts every file. The
        // tests use the two as opposite ends.
        if (accepted) {
            auto capability = context_->insertNew<Capability>();
            capability->setFileTypesSupported(std::move(accepted));
            directory->setCapabilities(capability);
        }
        return directory;
    }

    // No file is stored: sizes are 0 and pass every limit.
    static std::shared_ptr<PrintableContent> make(const Item& item) {
        const std::filesystem::path url = "/nonexistent/" + item.name;
        if (item.emailBody) {
            // The type has to be stated here: judged by its name alone, the rendition would pass
            // for an ordinary HTML or MHT file.
            return PrintableContent::contentWithDataAndTypeOfTypeFileNameUrlShouldRender(
                std::nullopt, PrintableContentType::EmailBody, item.name, url, false);
        }
        return PrintableContent::contentWithDataFileNameUrlShouldRender(std::nullopt, item.name, url, false);
    }
    // Makes new items on each call. A check writes its outcome into the items, so sharing them
    // between cases would carry states over.
    static PendingContent pending(const std::vector<Item>& items) {
        PendingContent list;
        for (const auto& item : items) list.push_back(make(item));
        return list;
    }
    // Keeps the order of the list, so comparing the result also checks positions and not only
    // which items are there.
    static std::vector<std::string> names(const PendingContent& list) {
        std::vector<std::string> out;
        for (const auto& item : list) out.push_back(item->fileName());
        return out;
    }

    // Distance and top are optional so that a test can leave them unset, which the sorting has to
    // cope with as well as with 0 and nan.
    std::shared_ptr<Service> service(const std::string& name, const std::shared_ptr<LMDirectory>& directory,
                                     std::optional<double> distance, std::optional<std::int64_t> top) {
        auto service = context_->insertNew<Service>();
        service->setName(name);
        service->setDirectory(directory);
        service->setGeoDistance(distance);
        service->setTop(top);
        return service;
    }
    static std::vector<std::string> names(const std::vector<std::shared_ptr<Service>>& list) {
        std::vector<std::string> out;
        for (const auto& service : list) out.push_back(service->Name().value_or("?"));
        return out;
    }

    // A context for each test, and nothing here saves it, so the records of one test do not reach
    // the next.
    std::shared_ptr<LMManagedObjectContext> context_ =
        DataModelService::sharedDataModelService().newPrivateContext();
    int counter_ = 0;
};

// The level is worked out over the items that count. For an e-mail body one rendition is left out
// first: the .mht at a directory that is not enterprise, the .html at an enterprise one. If all
// the remaining items are accepted the level is Full, if some are Partial, if none are None; with
// nothing pending it is Full whatever the directory accepts.
TEST_F(PendingContentSupportTest, LevelOfADirectory) {
    // The same mail in two renditions, of which a directory counts one. A public directory
    // accepting just "mht" is therefore None: the .mht is left out and the .html that counts is
    // refused.
    const std::vector<Item> renditions = {body("Email Message.html"), body("Email Message.mht")};
    struct Case {
        const char* what;
        std::vector<Item> items;
        std::optional<std::string> type;
        std::optional<std::string> accepted;  // nothing: no Capabilities record
        Level level;
    };
    // The photo with both renditions at a public directory taking "jpg,mht" shows the order of
    // steps. The .mht is left out although it would be accepted, the .html is refused and the
    // photo accepted, so one of two counts and the level is Partial. Had the acceptance been
    // looked at first, two of three would have counted.
    const Case cases[] = {
        {"no pending content", {}, kPublic, "pdf", Level::Full},
        {"no pending content, a directory accepting nothing", {}, kPublic, std::nullopt, Level::Full},
        {"renditions: public takes the accepted .html", renditions, kPublic, "html", Level::Full},
        {"renditions: public refuses .html, the .mht it accepts is left out", renditions, kPublic, "mht",
         Level::None},
        {"renditions: enterprise takes the accepted .mht", renditions, kEnterprise, "mht", Level::Full},
        {"renditions: enterprise refuses .mht, the .html it accepts is left out", renditions, kEnterprise,
         "html", Level::None},
        {"renditions: the left-out one never makes it partial", renditions, kPublic, "html,pdf", Level::Full},
        {"photo and e-mail body against .jpg only",
         {file("photo.jpg"), body("Email Message.html")},
         kPublic,
         "jpg",
         Level::Partial},
        {"photo and both renditions against .jpg and .mht, public",
         {file("photo.jpg"), body("Email Message.html"), body("Email Message.mht")},
         kPublic,
         "jpg,mht",
         Level::Partial},
        {"photo and .html rendition, enterprise: only the photo counts",
         {file("photo.jpg"), body("Email Message.html")},
         kEnterprise,
         "jpg",
         Level::Full},
        {"rendition in capitals is left out",
         {body("EMAIL MESSAGE.HTML"), body("EMAIL MESSAGE.MHT")},
         kPublic,
         "html",
         Level::Full},
        {"rendition text anywhere in the name is left out",
         {body("a.html"), body("b.mht.txt")},
         kPublic,
         "html",
         Level::Full},
        {"an HTML page is counted like any file, even at an enterprise",
         {file("page.html"), file("a.pdf")},
         kEnterprise,
         "pdf",
         Level::Partial},
        {"an e-mail body without a rendition text is counted",
         {body("Email Message"), file("a.pdf")},
         kPublic,
         "pdf",
         Level::Partial},
        {"no Type is enterprise: .mht kept", renditions, kNoType, "mht", Level::Full},
        {"no Type is enterprise: .html left out", renditions, kNoType, "html", Level::None},
        {"enterprise in lower case", renditions, "enterprise", "mht", Level::Full},
        {"Wi-Fi is not enterprise", renditions, "WIFI", "html", Level::Full},
        {"an unknown type is not enterprise", renditions, "PARTNER", "mht", Level::None},
        {"no Capabilities: nothing supported",
         {file("a.pdf"), file("b.jpg")},
         kPublic,
         std::nullopt,
         Level::None},
        {"every file accepted", {file("a.pdf"), file("b.jpg"), file("c.docx")}, kPublic, "*", Level::Full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto d = directory(c.type, c.accepted);
        EXPECT_EQ(PendingContentSupport::supportLevelOf(d.get(), pending(c.items)), c.level);
    }
}

// Leaving a rendition out affects the level but not the check itself: each item still gets its own
// state. The level can thus be Full while one item says that its type is not accepted.
TEST_F(PendingContentSupportTest, EveryItemIsCheckedAgainstTheDirectoryLeftOutRenditionsIncluded) {
    auto content = pending({body("Email Message.html"), body("Email Message.mht"), file("a.pdf")});
    const auto d = directory(kPublic, "html,pdf");
    EXPECT_EQ(PendingContentSupport::supportLevelOf(d.get(), content), Level::Full);
    EXPECT_EQ(content[0]->isSupported(), ContentSupportState::Supported);
    // The .mht is missing from "html,pdf", yet the level above is Full because at a public
    // directory this rendition does not count.
    EXPECT_EQ(content[1]->isSupported(), ContentSupportState::TypeNotAccepted)
        << "the left-out rendition was checked too";
    EXPECT_EQ(content[2]->isSupported(), ContentSupportState::Supported);

    // A missing directory has no type and accepts nothing.
    EXPECT_EQ(PendingContentSupport::supportLevelOf(nullptr, content), Level::None);
    // No directory means no type and so enterprise, where the .html rendition is left out. Nothing
    // remains that could be refused, hence Full although nothing is accepted. In the line above,
    // the .mht and the PDF still count and are refused.
    EXPECT_EQ(PendingContentSupport::supportLevelOf(nullptr, pending({body("Email Message.html")})),
              Level::Full);
}

// A missing type counts as enterprise, and so does the word in any mix of capitals, but the whole
// text is compared: a trailing blank is enough to make it another type.
TEST_F(PendingContentSupportTest, OneEnterpriseTestForEveryDirectory) {
    struct Case {
        std::optional<std::string> type;
        bool enterprise;
    };
    const Case cases[] = {
        {std::nullopt, true}, {"ENTERPRISE", true},   {"enterprise", true}, {"EnterPrise", true},
        {"PPL", false},       {"WIFI", false},        {"PARTNER", false},   {"LUMORA", false},
        {"", false},          {"ENTERPRISE ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.value_or("(no type)"));
        const auto d = directory(c.type, "*");
        EXPECT_EQ(PendingContentSupport::isEnterpriseDestination(d.get()), c.enterprise);
        // The directory has a test of its own. Both must give the same answer, or a screen asking
        // one and the grouping asking the other would disagree about a directory.
        EXPECT_EQ(d->isEnterprise(), c.enterprise);
    }
    // Agrees with the missing type: a directory that is not there is handled as enterprise.
    EXPECT_TRUE(PendingContentSupport::isEnterpriseDestination(nullptr));
}

// The filter makes the list a destination is handed. It searches for the e-mail rendition that
// kind of directory does not take and removes one item at most, the last match. With One.mht and
// Two.mht at a public directory, Two.mht goes and One.mht stays.
TEST_F(PendingContentSupportTest, FilterRemovesOnlyTheLastRenditionTheDestinationDoesNotTake) {
    struct Case {
        const char* what;
        std::vector<Item> items;
        std::optional<std::string> type;
        std::vector<std::string> handed;
    };
    // Only items made as e-mail bodies can be dropped, so page.html and Saved.HTML stay at an
    // enterprise. Among the bodies the rendition's text is found in any case and at any place in
    // the name, which is why x.MHT.txt goes at a public directory.
    const Case cases[] = {
        {"public drops the .mht",
         {file("photo.jpg"), body("Email Message.mht"), body("Email Message.html")},
         kPublic,
         {"photo.jpg", "Email Message.html"}},
        {"enterprise drops the .html",
         {file("photo.jpg"), body("Email Message.mht"), body("Email Message.html")},
         kEnterprise,
         {"photo.jpg", "Email Message.mht"}},
        {"no Type drops the .html",
         {body("Email Message.html"), body("Email Message.mht")},
         kNoType,
         {"Email Message.mht"}},
        {"two e-mail bodies, public: only the last .mht",
         {body("One.html"), body("One.mht"), body("Two.html"), body("Two.mht")},
         kPublic,
         {"One.html", "One.mht", "Two.html"}},
        {"two e-mail bodies, enterprise: only the last .html",
         {body("One.html"), body("One.mht"), body("Two.html"), body("Two.mht")},
         kEnterprise,
         {"One.html", "One.mht", "Two.mht"}},
        {"capitals and position", {body("x.MHT.txt"), file("a.pdf")}, kPublic, {"a.pdf"}},
        {"an HTML page stays at an enterprise",
         {file("page.html"), file("Saved.HTML")},
         kEnterprise,
         {"page.html", "Saved.HTML"}},
        {"nothing to drop",
         {file("a.pdf"), body("Email Message.html")},
         kPublic,
         {"a.pdf", "Email Message.html"}},
        {"no pending content", {}, kEnterprise, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto content = pending(c.items);
        const auto before = names(content);
        // Each directory accepts everything, so only its type can decide what is dropped.
        const auto d = directory(c.type, "*");
        const auto handed = PendingContentSupport::filterPrintContentAccordingToDirectory(d.get(), content);
        EXPECT_EQ(names(handed), c.handed);
        // The result has to be a list of its own. The screen goes on using its pending content for
        // other destinations, which may take the very rendition dropped here.
        EXPECT_EQ(names(content), before) << "the screen's own list is left as it was";
    }
}

// Grouping first sorts the services by level and then orders each group. Top entries lead whatever
// their distance: Full top 2 at 3000 metres stands before Full near at 10. A top of 0 and an unset
// one both mean no top place.
TEST_F(PendingContentSupportTest, ServicesAreGroupedByLevelEachGroupTopFirstThenNearest) {
    // Against the pending a.pdf and b.jpg, these two directories accept one file of two each and
    // so give Partial, by different files.
    const auto pdfOnly = directory(kPublic, "pdf");
    const auto jpgOnly = directory(kPublic, "jpg");
    const auto everything = directory(kPublic, "*");
    const auto nothing = directory(kPublic, std::nullopt);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::shared_ptr<Service>> results = {
        service("Full far", everything, 900.0, 0),
        service("Partial", pdfOnly, 5.0, std::nullopt),
        service("None near", nothing, 2.0, 0),
        service("Full top 2", everything, 3000.0, 2),
        service("Full near", everything, 10.0, std::nullopt),
        service("None top", nothing, 0.5, 1),
        service("Full unknown distance", everything, nan, 0),
        service("Full top 1", everything, 0.0, 1),
        service("No directory", nullptr, 1.0, 0),
        service("Partial top", jpgOnly, 0.0, 3),
        service("Full below one metre", everything, 0.4, 0),
    };
    const auto groups =
        PendingContentSupport::groupServices(results, pending({file("a.pdf"), file("b.jpg")}));
    // Among the entries without a top place, 10 comes before 900 metres. The nan and the 0.4
    // follow behind both, in the order in which they were given: a distance below one metre is
    // ordered like an unknown one and not as the nearest.
    EXPECT_EQ(names(groups.fullySupported),
              (std::vector<std::string>{"Full top 1", "Full top 2", "Full near", "Full far",
                                        "Full unknown distance", "Full below one metre"}));
    EXPECT_EQ(names(groups.partlySupported), (std::vector<std::string>{"Partial top", "Partial"}));
    // The service without a directory lands here because nothing is accepted for it. Its 1 metre
    // puts it between the top entry and the one at 2 metres.
    EXPECT_EQ(names(groups.notSupported),
              (std::vector<std::string>{"None top", "No directory", "None near"}));

    const auto nothingPending = PendingContentSupport::groupServices(results, {});
    // With nothing pending all eleven services are fully supported, including the one without a
    // directory and those whose directory accepts nothing.
    EXPECT_EQ(nothingPending.fullySupported.size(), results.size());
    EXPECT_TRUE(nothingPending.partlySupported.empty());
    EXPECT_TRUE(nothingPending.notSupported.empty());
}

// Directories, unlike services, are not sorted: each group keeps the order of the input, and the
// null entry is skipped instead of being put in a group.
TEST_F(PendingContentSupportTest, DirectoriesAreGroupedInTheOrderGiven) {
    const auto a = directory(kPublic, "pdf");
    const auto b = directory(kEnterprise, "mht,pdf");
    const auto c = directory(kPublic, "*");
    const auto d = directory(kNoType, "html");
    const auto e = directory(kPublic, "jpg");
    const auto groups = PendingContentSupport::groupDirectories(
        {a, b, nullptr, c, d, e},
        pending({file("a.pdf"), body("Email Message.html"), body("Email Message.mht")}));
    using List = std::vector<std::shared_ptr<LMDirectory>>;
    EXPECT_EQ(groups.fullySupported, (List{b, c}));
    // At a the .mht is left out, the PDF accepted and the .html refused, one of two. At b the
    // .html is left out and both others are accepted, so b is full although it refuses one pending
    // item.
    EXPECT_EQ(groups.partlySupported, (List{a}));
    // d does accept .html, but without a type it is an enterprise directory, where that rendition
    // is left out; the PDF and the .mht that count are refused.
    EXPECT_EQ(groups.notSupported, (List{d, e}));
}

// One update's grouping reads each item's size once and checks each
// directory once, and still ends exactly as a check of every entry in turn:
// the same level for every service and directory, and every item left with
// the state the last failed check wrote (so a directory met again must write
// its states again).
class PendingContentSupportOnceTest : public PendingContentSupportTest {
protected:
    static constexpr std::int64_t MB = 1024 * 1024;

    // A stored file of that many bytes, or no file for a size below 0.
    std::shared_ptr<PrintableContent> stored(const Item& item, std::int64_t bytes) {
        // The name is the file's identity in the folder, so writing the same name twice replaces
        // the content.
        const auto path = files_.path() / item.name;
        if (bytes >= 0)
            std::ofstream(path, std::ios::binary) << std::string(static_cast<std::size_t>(bytes), 'x');
        auto content = make(item);
        // make() has pointed the item at a path that does not exist; from here on it refers to the
        // temporary file, so that its real size is measured.
        content->setUrl(path);
        return content;
    }
    // The same pending list twice: one for the grouping, one for the
    // reference check of every entry in turn.
    std::pair<PendingContent, PendingContent> twoCopies() {
        // big.jpg is above the limit of 1 MB that some directories set, and the others are far
        // below it. The .mht has no file at all and must be measured as 0 without failing.
        const std::vector<std::pair<Item, std::int64_t>> items = {
            {file("big.jpg"), 2 * MB},       {file("small.jpg"), 10},         {file("form.pdf"), 10},
            {body("Email Message.html"), 5}, {body("Email Message.mht"), -1},
        };
        std::pair<PendingContent, PendingContent> copies;
        for (const auto& [item, bytes] : items) {
            copies.first.push_back(stored(item, bytes));
            // The second item refers to the same file but is an object of its own, so the states
            // written by the grouping and by the reference check do not mix.
            copies.second.push_back(make(item));
            copies.second.back()->setUrl(copies.first.back()->url());
        }
        return copies;
    }
    // The accepted types are a plain string here and not an optional: directory() then makes a
    // Capabilities record in every case, and the next lines can set the limit on it. The limit is
    // given in megabytes.
    std::shared_ptr<LMDirectory> capped(std::optional<std::string> type, std::string accepted,
                                        std::int64_t mb) {
        auto d = directory(std::move(type), std::move(accepted));
        d->Capabilities()->setJobMaximumFileSize(mb);
        return d;
    }
    // Taken in list order, so two lists can be compared item by item.
    static std::vector<ContentSupportState> states(const PendingContent& list) {
        std::vector<ContentSupportState> out;
        for (const auto& item : list) out.push_back(item->isSupported());
        return out;
    }

    test::TempDir files_{"pending-support-once"};
};

// Nine services share four directories, and one has none. The reference list is checked service by
// service in the given order; the grouping then has to reach the same levels and leave the same
// states with far fewer reads.
TEST_F(PendingContentSupportOnceTest, ServicesOfSharedDirectoriesEndAsACheckOfEveryEntryWould) {
    const auto jpgUpToOneMb = capped(kPublic, "jpg,html", 1);
    const auto pdfOnly = directory(kPublic, "pdf");
    const auto everythingEnterprise = capped(kEnterprise, "*", 1);
    const auto nothing = directory(kPublic, std::nullopt);
    // Directories come back in an order where a repeat follows another
    // directory that wrote different states (the big photo: too large, then
    // of a refused type, then too large again).
    const std::vector<std::shared_ptr<Service>> results = {
        service("a", jpgUpToOneMb, 5.0, 0),
        service("b", pdfOnly, 1.0, 1),
        service("c", jpgUpToOneMb, 2.0, 0),
        service("d", nullptr, 3.0, 0),
        service("e", everythingEnterprise, 9.0, 2),
        service("f", nothing, 4.0, 0),
        service("g", pdfOnly, 7.0, 0),
        service("h", everythingEnterprise, 0.5, 0),
        service("i", jpgUpToOneMb, 8.0, 3),
    };
    auto [pending, reference] = twoCopies();

    std::map<std::string, Level> expected;
    // Goes through the services in the order the grouping receives them. That matters because each
    // check overwrites the item states, and what is compared in the end is what the last one
    // wrote.
    for (const auto& s : results)
        expected[*s->Name()] = PendingContentSupport::supportLevelOf(s->Directory().get(), reference);

    // Taken after the reference checks, so that the sizes they read stay out of the count.
    const auto reads = PrintableContent::fileSizeReads();
    const auto groups = PendingContentSupport::groupServices(results, pending);
    // Five reads for nine services: one for each pending item, including the one without a file.
    EXPECT_EQ(PrintableContent::fileSizeReads() - reads, pending.size()) << "one size read per item";

    // Keyed by name, which leaves the order within a group out of the comparison but needs the
    // services' names to differ.
    std::map<std::string, Level> grouped;
    for (const auto& [list, level] :
         {std::pair{&groups.fullySupported, Level::Full}, std::pair{&groups.partlySupported, Level::Partial},
          std::pair{&groups.notSupported, Level::None}})
        for (const auto& s : *list) grouped[*s->Name()] = level;
    EXPECT_EQ(grouped, expected);
    EXPECT_EQ(states(pending), states(reference));
    // The last service, i, shares its directory with a and c: the 2 MB photo is over its limit of
    // 1 MB. If the repeated directory merely reused its level and wrote nothing, the photo would
    // keep the refused type written by a directory in between.
    EXPECT_EQ(pending[0]->isSupported(), ContentSupportState::TooLarge)
        << "the last entry's directory wrote it";
    std::vector<float> sizes;
    for (const auto& item : pending) sizes.push_back(item->fileSize());
    // The sizes are whole numbers small enough for a float to hold exactly, so comparing them with
    // equality is sound. The missing file gives 0.
    EXPECT_EQ(sizes, (std::vector<float>{2.0f * MB, 10, 10, 5, 0}));

    // Each grouping reads afresh: a file that grew since is seen.
    const PendingContent photo = {pending[1]};
    // With the small photo alone, 10 bytes against a limit of 1 MB, the directory supports
    // everything that is pending.
    EXPECT_EQ(PendingContentSupport::groupServices({results[0]}, photo).fullySupported.size(), 1u);
    // The stream is a temporary and closes at the end of the statement, so the 2 MB are on disk
    // before the next grouping measures them.
    std::ofstream(photo[0]->url(), std::ios::binary) << std::string(2 * MB, 'x');
    EXPECT_EQ(PendingContentSupport::groupServices({results[0]}, photo).notSupported.size(), 1u);
    // 5 + 1 + 1 reads. The fileSize() calls above added none: they return what the grouping had
    // measured.
    EXPECT_EQ(PrintableContent::fileSizeReads() - reads, pending.size() + 2);
}

// The same agreement for directories: two of them are listed twice, yet the pending items are
// still measured once each.
TEST_F(PendingContentSupportOnceTest, DirectoriesListedTwiceAreCheckedOnceWithTheSameOutcome) {
    const auto jpgUpToOneMb = capped(kPublic, "jpg", 1);
    const auto pdfOnly = directory(kPublic, "pdf");
    // No limit is set here, so even the 2 MB photo is accepted. Without a type the directory is
    // enterprise, the .html is left out, and the level is Full.
    const auto all = directory(kNoType, "*");
    auto [pending, reference] = twoCopies();
    const std::vector<std::shared_ptr<LMDirectory>> listed = {jpgUpToOneMb, pdfOnly,      nullptr,
                                                              all,          jpgUpToOneMb, pdfOnly};
    const auto reads = PrintableContent::fileSizeReads();
    const auto groups = PendingContentSupport::groupDirectories(listed, pending);
    EXPECT_EQ(PrintableContent::fileSizeReads() - reads, pending.size());
    using List = std::vector<std::shared_ptr<LMDirectory>>;
    EXPECT_EQ(groups.fullySupported, (List{all}));
    // A directory listed twice also appears twice in its group, at the places the input gives it;
    // checking it once must not drop the second entry.
    EXPECT_EQ(groups.partlySupported, (List{jpgUpToOneMb, pdfOnly, jpgUpToOneMb, pdfOnly}));
    EXPECT_TRUE(groups.notSupported.empty());
    // The null entry is passed over here because the grouping skips it too, so neither side writes
    // states for it.
    for (const auto& d : listed)
        if (d) PendingContentSupport::supportLevelOf(d.get(), reference);
    EXPECT_EQ(states(pending), states(reference));

    // Nothing to classify reads nothing.
    const auto before = PrintableContent::fileSizeReads();
    // The results are ignored on purpose: only the read counter matters, and an empty input must
    // leave it alone although there is pending content.
    PendingContentSupport::groupDirectories({}, pending);
    PendingContentSupport::groupServices({}, pending);
    EXPECT_EQ(PrintableContent::fileSizeReads(), before);
}

// Ties the code to the resources: the names used for the heads of the two groups must exist as a
// picture and as a text, which the compiler cannot check.
TEST_F(PendingContentSupportTest, HeadsOfThePartialAndUnsupportedGroupsAreInTheResources) {
    // The fully supported group has no head, so a caller has to test the result before using it.
    EXPECT_FALSE(PendingContentSupport::headOf(Level::Full));
    const auto partial = PendingContentSupport::headOf(Level::Partial);
    const auto none = PendingContentSupport::headOf(Level::None);
    ASSERT_TRUE(partial && none);
    // The names are C strings, so their characters are compared; EXPECT_EQ would compare the
    // pointers.
    EXPECT_STREQ(partial->imageName, "status_alert_");
    EXPECT_STREQ(partial->textKey, "notification44");
    EXPECT_STREQ(none->imageName, "status_error_");
    EXPECT_STREQ(none->textKey, "notification45");

    const std::filesystem::path resources(LUMORA_SOURCE_RESOURCES);
    // Has to come before the picture lookup below, which searches the folder set here. The table
    // is loaded from its own path.
    platform::MainBundle::setResourcesFolder(resources);
    platform::LocalizationTable table;
    ASSERT_TRUE(table.loadFromFile(resources / "Localizable.json"));
    for (const auto& head : {*partial, *none}) {
        SCOPED_TRACE(head.imageName);
        EXPECT_TRUE(platform::Image::imageNamed(head.imageName));
        ASSERT_TRUE(table.contains(head.textKey));
        // A text equal to its key would show the bare key on screen, so being listed in the table
        // is not enough.
        EXPECT_NE(table.localizedString(head.textKey), head.textKey);
    }
}

}  // namespace
}  // namespace lumora
