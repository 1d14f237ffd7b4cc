// The directory list: reconciliation of a reply into stored directories
// (in place, replaced lists, terms kept across versions) and the fetch that
// reports it.
#include <gtest/gtest.h>

#include "Services/DataModel/Capability.h"
#include "Services/DataModel/DirectoryAccount.h"
#include "Services/DataModel/Disclaimer.h"
#include "Services/DataModel/InfoMessage.h"
#include "Services/DataModel/Link.h"
#include "Services/DataModel/ServiceInfo.h"
#include "Services/Parsers/DirectoryXmlParser.h"
#include "Services/Parsers/XmlParserHelper.h"
#include "Services/Tasks/Directories/PPLDirectoryFetchTask.h"
#include "tests/accounts/AccountsFixture.h"

namespace lumora::test {
namespace {

// Adds to the accounts fixture an activated tag on the public directory and two ways to feed in a
// list. fetch() goes through the simulator and the real task, while parse() hands XML straight to
// the parser. Results are then read back with stored(), from a context of their own.
class DirectoryListTest : public AccountsTest {
protected:
    // The base step has to come first: it starts the simulator and creates the public directory
    // that the account is attached to.
    void SetUp() override {
        AccountsTest::SetUp();
        auto context = newContext();
        giveAccount(ppl(context), "tag-d", true, context);
        ASSERT_TRUE(context->save());
    }

    // Entries are keyed by id alone, so a second call with the same id returns the same entry with
    // its type and name overwritten. Fields set earlier, such as messages or version, stay until
    // the test assigns them again.
    SimDirectory& simDirectory(const std::string& id, const std::string& type) {
        auto& d = sim.state().directories[id];
        d.directoryId = id;
        d.type = type;
        d.name = id + " name";
        return d;
    }

    std::shared_ptr<DirectoryFetchDelegateArguments> fetch() {
        // Forgets earlier reports, so that the count below covers this run alone even when a test
        // fetches twice.
        listener->clear();
        run<PPLDirectoryFetchTask>(ofType("PPL"));
        const auto fetches = listener->directoryFetches();
        // An ASSERT would not compile here, since it returns without a value. The check therefore
        // goes on, and an empty list gives null, which callers can test before they use the
        // payload.
        EXPECT_EQ(fetches.size(), 1u);
        return fetches.empty() ? nullptr : fetches.back();
    }

    // Reads through a new context, so a row shows up here after it was saved, not while it is
    // pending in another context. Two calls give objects of different contexts, which is why tests
    // compare object ids and not pointers.
    static std::shared_ptr<LMDirectory> stored(const std::string& id, const std::string& type) {
        return DataAccessHelper::getDirectoryWithIdAndTypeOnContext(id, type, newContext());
    }

    // Parses a directory list straight into a context (no exchange).
    static std::shared_ptr<DirectoryXmlParser> parse(const std::string& directoriesXml,
                                                     const ContextPtr& context) {
        // The parser is returned because it remembers the last directory it read. Nothing is saved
        // here: a caller that wants to read the rows through stored() or countOf() must save the
        // context first.
        auto parser = std::make_shared<DirectoryXmlParser>();
        parser->setContext(context);
        auto helper = XmlParserHelper::xmlParserWithData("<response><body><directories>" + directoriesXml +
                                                         "</directories></body></response>");
        helper->addDelegate(parser);
        EXPECT_TRUE(helper->parse());
        return parser;
    }
};

TEST_F(DirectoryListTest, FetchStoresTheListAndReportsItInReplyOrder) {
    auto& partner = simDirectory("a-partner", "PARTNER");
    partner.version = "2";
    partner.premium = 130;
    // Sent percent-encoded: %3A stands for ":" and %2F for "/", and the stored row must hold the
    // decoded address.
    partner.icon = "http%3A%2F%2Fimg.example%2Fa.png";
    // The four entries cover a plain text, a name in the wrong case with blanks around its number
    // (read as 12), a YES read as true, and an unknown name that must be passed over without harm
    // to the rest.
    partner.capabilities = {{"FileTypesSupported", "pdf,jpg"},
                            {"jobmaximumfiles", " 12 "},
                            {"PrintEmailBody", "YES"},
                            {"NoSuchCapability", "x"}};
    partner.contacts = {{"support", "help@a.example"}};
    partner.disclaimers = {{"Terms", "Be nice"}};
    partner.messages = {"Hello"};
    partner.nearbyName = "Shop";
    partner.nearbyDistance = "12 km";
    // A second entry makes the reply order checkable. It shares its type with the built-in public
    // directory but has another id, so it is a directory of its own.
    simDirectory("b-public", "PPL");

    auto payload = fetch();
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->status(), DirectoryFetchStatus::Done);
    ASSERT_EQ(payload->directories().size(), 2u);
    EXPECT_EQ(payload->directories()[0]->DirectoryId(), "a-partner");
    EXPECT_EQ(payload->directories()[1]->DirectoryId(), "b-public");
    // The public directory's address was set to the simulator's base plus "/ppl", so this shows
    // the request went to that directory's own address.
    EXPECT_EQ(sim.requests().back().path, "/ppl/directory/");

    auto row = stored("a-partner", "PARTNER");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Name(), "a-partner name");
    EXPECT_EQ(row->Icon(), "http://img.example/a.png");
    EXPECT_EQ(row->Version(), "2");
    // 130 is 128 + 2: the bit 128 sets the brand flag and 2 the accelerator, while the bit for
    // first in search (4) is absent.
    EXPECT_EQ(row->Premium(), 130);
    EXPECT_EQ(row->DisplayBrand(), true);
    EXPECT_EQ(row->Accelerator(), true);
    EXPECT_EQ(row->FirstInSearch(), false);
    EXPECT_EQ(row->DisclaimerDisplay(), "once");
    ASSERT_TRUE(row->Capabilities());
    EXPECT_EQ(row->Capabilities()->FileTypesSupported(), "pdf,jpg");
    EXPECT_EQ(row->Capabilities()->jobMaximumFiles(), 12);
    EXPECT_EQ(row->Capabilities()->PrintEmailBody(), true);
    ASSERT_EQ(row->Accounts().size(), 1u);
    EXPECT_EQ(row->Accounts()[0]->Email(), "help@a.example");
    EXPECT_EQ(row->Accounts()[0]->Purpose(), "support");
    ASSERT_EQ(row->Disclaimers().size(), 1u);
    EXPECT_EQ(row->Disclaimers()[0]->Title(), "Terms");
    ASSERT_EQ(row->Messages().size(), 1u);
    ASSERT_TRUE(row->serviceNearby());
    EXPECT_EQ(row->serviceNearby()->Name(), "Shop");
    EXPECT_EQ(row->serviceNearby()->GeoDistance(), "12 km");
    // A new partner reaches the cloud through the public directory.
    ASSERT_EQ(row->Directory().size(), 1u);
    EXPECT_EQ(row->Directory()[0]->Type(), "PPL");
}

// Each case fetches twice, with the user agreeing to the terms in between. The second reply
// differs in every list, which shows what is replaced, what is kept when missing, and that the
// terms depend on the version.
TEST_F(DirectoryListTest, RepeatedListUpdatesInPlaceAndKeepsAgreedTermsOfAnUnchangedVersion) {
    struct Case {
        std::string storedVersion;
        std::string replyVersion;
        bool termsReplaced;
    };
    // "ABC" against "abc" counts as the same version, so case does not matter in the comparison;
    // 1.1 to 1.2 is a change and replaces the terms.
    for (const auto& c : {Case{"1.1", "1.1", false}, Case{"ABC", "abc", false}, Case{"1.1", "1.2", true}}) {
        SCOPED_TRACE(c.storedVersion + " -> " + c.replyVersion);
        // SetUp runs once for the whole loop, so each case clears the rows of the one before. That
        // also removes the built-in directories, their address and the account, which must be made
        // again before a fetch can work.
        wipeStore();
        auto context = newContext();
        KVLumoraService::createBuiltInDirectories(context);
        ppl(context)->setDirectoryUrl(sim.baseUrl() + "/ppl");
        giveAccount(ppl(context), "tag-d", true, context);
        ASSERT_TRUE(context->save());
        auto& partner = simDirectory("p", "PARTNER");
        partner.version = c.storedVersion;
        partner.capabilities = {{"JobQuota", "5"}, {"ServicedCountries", "DE"}};
        partner.contacts = {{"support", "old@p.example"}, {"sales", "sales@p.example"}};
        partner.messages = {"old 1", "old 2"};
        partner.disclaimers = {{"Old terms", "text"}};
        partner.nearbyName = "Shop";
        fetch();
        {
            // The user agrees to the terms.
            auto agreeing = newContext();
            // The row is loaded through a context the test holds, not through stored(), because
            // the change has to be saved by the same context.
            auto row = DataAccessHelper::getDirectoryWithIdAndTypeOnContext("p", "PARTNER", agreeing);
            ASSERT_EQ(row->Disclaimers().size(), 1u);
            row->Disclaimers()[0]->setUserAgrees(true);
            ASSERT_TRUE(agreeing->save());
        }
        // Kept to prove that the second list updates this row and does not delete it and insert a
        // new one.
        const auto firstId = stored("p", "PARTNER")->objectId();

        partner.version = c.replyVersion;
        partner.capabilities = {{"JobQuota", "7"}};  // ServicedCountries missing now
        partner.contacts = {{"support", "new@p.example"}};
        partner.messages = {"new"};
        partner.disclaimers = {{"New terms", "text"}};
        partner.nearbyName = "";  // summary element missing now
        fetch();

        auto row = stored("p", "PARTNER");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->objectId(), firstId);
        EXPECT_EQ(countOf("Directories"), 3u);  // public, Wi-Fi, the partner
        EXPECT_EQ(row->Capabilities()->jobQuota(), 7);
        // A capability that the reply leaves out keeps its stored value, while JobQuota, which it
        // does name, goes from 5 to 7.
        EXPECT_EQ(row->Capabilities()->servicedCountries(), "DE");
        ASSERT_EQ(row->Accounts().size(), 1u);
        EXPECT_EQ(row->Accounts()[0]->Email(), "new@p.example");
        // Counted over the whole store: two contacts were saved before, so a count of one shows
        // the old rows were deleted and not just unlinked from the partner.
        EXPECT_EQ(countOf("DirectoryAccounts"), 1u);
        ASSERT_EQ(row->Messages().size(), 1u);
        EXPECT_EQ(countOf("InfoMessages"), 1u);
        ASSERT_TRUE(row->serviceNearby());
        EXPECT_EQ(row->serviceNearby()->Name(), "Shop");
        ASSERT_EQ(row->Disclaimers().size(), 1u);
        EXPECT_EQ(countOf("Disclaimers"), 1u);
        if (c.termsReplaced) {
            EXPECT_EQ(row->Disclaimers()[0]->Title(), "New terms");
            // New terms carry no answer at all, which is not the same as a stored false: the
            // earlier consent must not pass to them.
            EXPECT_EQ(row->Disclaimers()[0]->UserAgrees(), std::nullopt);
        } else {
            EXPECT_EQ(row->Disclaimers()[0]->Title(), "Old terms");
            EXPECT_EQ(row->Disclaimers()[0]->UserAgrees(), true);
        }
        // The reply's spelling is stored even when the terms are kept, so after the second case
        // the row holds "abc" and not "ABC".
        EXPECT_EQ(row->Version(), c.replyVersion);
    }
}

TEST_F(DirectoryListTest, DirectoryIsKnownByIdAndTypeTogether) {
    simDirectory("same", "PARTNER");
    fetch();
    // Leaves the second reply without the partner, so its row can survive only if a list does not
    // remove directories it fails to mention.
    sim.state().directories.clear();
    simDirectory("same", "OTHER");
    fetch();
    EXPECT_TRUE(stored("same", "PARTNER"));
    auto other = stored("same", "OTHER");
    ASSERT_TRUE(other);
    EXPECT_NE(other->objectId(), stored("same", "PARTNER")->objectId());
    // Only partners are linked to the public directory.
    EXPECT_TRUE(other->Directory().empty());
}

TEST_F(DirectoryListTest, KnownPartnerKeepsItsLinks) {
    simDirectory("p", "PARTNER");
    fetch();
    // The second fetch meets a row that is already linked; the link must be neither dropped nor
    // added twice.
    fetch();
    auto row = stored("p", "PARTNER");
    ASSERT_EQ(row->Directory().size(), 1u);
    EXPECT_EQ(row->Directory()[0]->Type(), "PPL");
}

// The second list has a summary with links and nothing else. Name, display and location must
// survive from the first, while the two old links give way to the single new one.
TEST_F(DirectoryListTest, NearbySummaryLinksAreReplacedAndFieldsReadByKind) {
    auto context = newContext();
    const std::string list =
        "<directory id=\"n\" type=\"PARTNER\" version=\"1\"><service><name>S</name><display>D</display>"
        "<geolocation><latitude> 48.5 </latitude><longitude>9.25</longitude><distancerank>3</distancerank>"
        "<distance>3.2 mi</distance></geolocation><links><link type=\"web\" data=\"http%3A%2F%2Fa\">A</link>"
        "<link type=\"tel\" data=\"123\">B</link></links></service></directory>";
    parse(list, context);
    ASSERT_TRUE(context->save());
    parse(
        "<directory id=\"n\" type=\"PARTNER\" version=\"1\"><service><links><link type=\"web\" "
        "data=\"x\">C</link>"
        "</links></service></directory>",
        context);
    ASSERT_TRUE(context->save());
    auto summary = stored("n", "PARTNER")->serviceNearby();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->Name(), "S");
    EXPECT_EQ(summary->Display(), "D");
    // A missing value becomes 0 here and fails the comparison, where reading an empty optional
    // directly would throw.
    EXPECT_DOUBLE_EQ(summary->GeoLatitude().value_or(0), 48.5);
    EXPECT_DOUBLE_EQ(summary->GeoLongitude().value_or(0), 9.25);
    EXPECT_EQ(summary->GeoDistanceRank(), 3);
    EXPECT_EQ(summary->GeoDistance(), "3.2 mi");
    ASSERT_EQ(summary->Links().size(), 1u);
    EXPECT_EQ(summary->Links()[0]->Text(), "C");
    EXPECT_EQ(countOf("Links"), 1u);
}

// The number is read as bits: 6 is 4 + 2, first in search and accelerator, and 254 holds every bit
// from 2 to 128. The lowest bit sets no flag, and a text that is no number sets none either.
TEST_F(DirectoryListTest, PremiumBitsBecomeFlags) {
    struct Case {
        const char* premium;
        std::vector<bool> flags;  // accelerator, first, second, third, filter, icon, brand
    };
    const Case cases[] = {
        {"130", {true, false, false, false, false, false, true}},
        {" 6 ", {true, true, false, false, false, false, false}},
        {"254", {true, true, true, true, true, true, true}},
        {"1", {false, false, false, false, false, false, false}},
        {"abc", {false, false, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.premium);
        // The contexts are never saved, so each case starts from a new row although the id is the
        // same every time.
        auto context = newContext();
        auto parser = parse(
            std::string("<directory id=\"x\" type=\"PARTNER\" premium=\"") + c.premium + "\"/>", context);
        auto d = parser->lastDirectory();
        ASSERT_TRUE(d);
        // value() throws on an empty optional, so the parser has to write each flag, including
        // those that are false.
        const std::vector<bool> flags{d->Accelerator().value(),       d->FirstInSearch().value(),
                                      d->SecondInSearch().value(),    d->ThirdInSearch().value(),
                                      d->UseOnSearchFilter().value(), d->DisplayIcon().value(),
                                      d->DisplayBrand().value()};
        EXPECT_EQ(flags, c.flags);
    }
}

// One directory carries the capability types with awkward texts: another case, a sign with leading
// zeros, a number followed by a word, and an unknown type. "x" as a file count reads as 0, not as
// missing.
TEST_F(DirectoryListTest, CapabilityTypesAndTheirReadings) {
    auto context = newContext();
    auto parser = parse(
        "<directory id=\"c\" type=\"PARTNER\"><capabilities>"
        "<capability type=\"FILETYPESSUPPORTED\">pdf</capability>"
        "<capability type=\"SelectableAttachments\"> +0012</capability>"
        "<capability type=\"PrintEmailBody\">no</capability>"
        "<capability type=\"JobSettings\">6</capability>"
        "<capability type=\"ExcludeFileTypesBeforeSubmission\">exe</capability>"
        "<capability type=\"SupportsRecommendation\">true</capability>"
        "<capability type=\"JobMaximumFiles\">x</capability>"
        "<capability type=\"ContentDeliveryMethods\">upload</capability>"
        "<capability type=\"JobMaximumFileSize\">1500.5 bytes</capability>"
        "<capability type=\"JobQuota\">20</capability>"
        "<capability type=\"ServicedCountries\">US,CA</capability>"
        "<capability type=\"HideDirectoryAccelerator\">Y</capability>"
        "<capability type=\"Unknown\">1</capability>"
        "</capabilities></directory>",
        context);
    auto c = parser->lastDirectory()->Capabilities();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->FileTypesSupported(), "pdf");
    EXPECT_EQ(c->SelectableAttachments(), true);
    EXPECT_EQ(c->PrintEmailBody(), false);
    EXPECT_EQ(c->JobSettings(), 6);
    EXPECT_EQ(c->ExcludeFileTypesBeforeSubmit(), "exe");
    EXPECT_EQ(c->SupportsRecommendation(), true);
    EXPECT_EQ(c->jobMaximumFiles(), 0);
    EXPECT_EQ(c->contentDeliveryMethods(), "upload");
    EXPECT_DOUBLE_EQ(c->jobMaximumFileSize().value_or(0), 1500.5);
    EXPECT_EQ(c->jobQuota(), 20);
    EXPECT_EQ(c->servicedCountries(), "US,CA");
    // Held as a number although the text is a yes or no word, so "Y" is expected as 1.
    EXPECT_EQ(c->hideDirectoryAccelerator(), 1);
}

// The cases follow one rule: skip leading blanks, one sign and zeros, then let the next character
// decide. "  -007" comes down to 7 and is true, "-0" leaves nothing and is false, and "x1" fails
// at the x.
TEST_F(DirectoryListTest, BooleanTextsReadLikeThePlatform) {
    struct Case {
        const char* text;
        bool value;
    };
    for (const auto& c :
         {Case{"YES", true}, Case{"yes", true}, Case{"true", true}, Case{"T", true}, Case{"1", true},
          Case{"  -007", true}, Case{"+9", true}, Case{"0", false}, Case{"000", false}, Case{"no", false},
          Case{"", false}, Case{"  ", false}, Case{"x1", false}, Case{"-0", false}}) {
        EXPECT_EQ(DirectoryXmlParser::boolValue(c.text), c.value) << '"' << c.text << '"';
    }
}

// The error reply still carries a whole list. The listener hears of a failure with no directories,
// yet the partner is stored, so the status does not stop the list from being saved.
TEST_F(DirectoryListTest, NonOkReplyIsReportedAsFailureButItsListIsKept) {
    simDirectory("p", "PARTNER");
    SimFault fault = SimFault::status(500);
    sim.scriptFault("/ppl/directory/", fault);
    auto payload = fetch();
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->status(), DirectoryFetchStatus::Failed);
    EXPECT_TRUE(payload->directories().empty());
    EXPECT_TRUE(stored("p", "PARTNER"));
}

TEST_F(DirectoryListTest, FailedExchangeReportsFailureWithoutDirectories) {
    simDirectory("p", "PARTNER");
    // The reply breaks off partway, so there is no complete list to read. Unlike the status 500
    // case, no row may be left in the store.
    sim.scriptFault("/ppl/directory/", SimFault::truncatedAt(60));
    auto payload = fetch();
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->status(), DirectoryFetchStatus::Failed);
    EXPECT_TRUE(payload->directories().empty());
    EXPECT_FALSE(stored("p", "PARTNER"));
}

}  // namespace
}  // namespace lumora::test
