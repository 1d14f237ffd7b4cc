/*
 * Feeds service lists to ServicesXmlParser and checks the rows that end up in the store: which
 * fields are filled, which stored row a service, link, section or tag is matched with, and what is
 * deleted. A typical test parses one reply, perhaps a second over the same store, then opens a new
 * context and compares object ids to tell a kept row from a replaced one. The fixture saves after
 * a successful parse, so each reply starts from what the one before it left in the store.
 */
#include <gtest/gtest.h>

#include "Services/DataModel/Link.h"
#include "Services/DataModel/Section.h"
#include "Services/DataModel/SectionTag.h"
#include "Services/DataModel/Service.h"
#include "Services/Parsers/ServicesXmlParser.h"
#include "tests/xml/ReplyFixture.h"

namespace lumora::test {
namespace {

class ServicesXmlParserTest : public ReplyFixture {
protected:
    // Reads one fixture in a fresh context and hands back the parser, whose services() lists what
    // the reply named, in order. Pass expectOk as false for a reply that must fail; the result is
    // checked here, so a wrong outcome is reported with the fixture's name.
    std::shared_ptr<ServicesXmlParser> parseServices(const std::string& fixture,
                                                     const std::shared_ptr<LMDirectory>& directory,
                                                     bool expectOk = true) {
        auto parser = std::make_shared<ServicesXmlParser>();
        EXPECT_EQ(parseFixture(fixture, newContext(), directory, {parser}), expectOk) << fixture;
        return parser;
    }

    // Compares the id exactly, so a row whose id was rewritten from "PRN1" to "prn1" is not found
    // under the old spelling. Gives null when no row matches; a caller that dereferences the
    // result at once relies on the row being there.
    std::shared_ptr<Service> stored(const ContextPtr& context, const std::string& id) {
        for (const auto& s : all<Service>(context)) {
            if (s->ServiceId() == id) return s;
        }
        return nullptr;
    }

    // Gives the first section with this title, or null; the titles within one service in these
    // tests are distinct.
    static std::shared_ptr<Section> sectionTitled(const Service& service, const std::string& title) {
        for (const auto& s : service.Sections()) {
            if (s->Title() == title) return s;
        }
        return nullptr;
    }
};

TEST_F(ServicesXmlParserTest, FillsEveryFieldOfANewService) {
    auto directory = makeDirectory("lumora", "ENTERPRISE");
    auto parser = parseServices("services_first.xml", directory);
    ASSERT_EQ(parser->services().size(), 3u);

    auto check = newContext();
    auto s = stored(check, "PRN1");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->DirectoryId(), "lumora");
    ASSERT_TRUE(s->Directory());
    // The directory came from another context, so its object id is compared instead of the
    // pointer.
    EXPECT_EQ(s->Directory()->objectId(), directory->objectId());
    EXPECT_EQ(s->Status(), "ONLINE");
    EXPECT_EQ(s->ServiceHash(), "abc123");
    // A zero here means the service gets its order from the running count, as the order test below
    // shows.
    EXPECT_EQ(s->Top(), 0);
    EXPECT_EQ(s->Popularity(), 12.75);
    EXPECT_EQ(s->Settings(), 7);
    // Percent escapes stay in names; icons, brands and link data are decoded.
    EXPECT_EQ(s->Name(), "50%25 Print Shop");
    EXPECT_EQ(s->Display(), "Print Shop - Main Street");
    EXPECT_EQ(s->Icon(), "http://icons.example.com/p1.png");
    EXPECT_EQ(s->Brand(), "Brand One");
    EXPECT_EQ(s->SegmentType(), 2);
    EXPECT_EQ(s->SegmentIcon(), "seg.icon");
    EXPECT_EQ(s->SegmentText(), "Retail");
    // Coordinates keep every digit the reply gave.
    EXPECT_EQ(s->GeoLatitude(), 48.8566142);
    EXPECT_EQ(s->GeoLongitude(), 2.3522219);
    EXPECT_EQ(s->GeoDistanceRank(), 3);
    EXPECT_EQ(s->GeoDistance(), 1250.5);
    EXPECT_EQ(s->ConnectionType(), 1);
    EXPECT_EQ(s->ConnectionData(), "cloud://p1");
    EXPECT_EQ(s->CompanyName(), "Acme");
    EXPECT_EQ(s->CompanyDepartment(), "IT");
    EXPECT_EQ(s->CompanyOrganization(), "Acme Org");
    EXPECT_EQ(s->CompanyLogo(), "logo.png");
    EXPECT_EQ(s->ReleaseTypeId(), 2);
    EXPECT_EQ(s->ReleaseTypeIcon(), "rel type.png");
    EXPECT_EQ(s->ReleaseTypeText(), "Badge");
    EXPECT_EQ(s->ReleaseTerminalId(), 5);
    EXPECT_EQ(s->ReleaseTerminalIcon(), "term.png");
    EXPECT_EQ(s->ReleaseTerminalText(), "Terminal");
    EXPECT_EQ(s->ReleasePaymentId(), 7);
    // Each part of a group is optional on its own: this icon stays unset although the id and the
    // text beside it are filled.
    EXPECT_FALSE(s->ReleasePaymentIcon());
    EXPECT_EQ(s->ReleasePaymentText(), "Card");
    EXPECT_EQ(s->DeviceColor(), true);
    EXPECT_EQ(s->DeviceModelName(), "LaserJet 9");
    EXPECT_EQ(s->deviceDuplex(), false);
    EXPECT_EQ(s->deviceMediaSize(), "A4");
    EXPECT_EQ(s->DeviceType(), 2);
    EXPECT_EQ(s->NetworkHost(), "p1.example.com");
    EXPECT_EQ(s->NetworkHostStatus(), "up");
    EXPECT_EQ(s->NetworkContentAccount(), "ca1");

    // Sorted by type, since the order of related rows is not relied on: MAP comes first, so
    // links[1] is the phone link.
    auto links = sortedBy(s->Links(), [](const Link& l) { return l.Type(); });
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0]->Type(), "MAP");
    EXPECT_EQ(links[0]->Data(), "geo:48.85,2.35");
    EXPECT_EQ(links[0]->Text(), "Map");
    EXPECT_EQ(links[1]->Data(), "+33 100");

    auto address = sectionTitled(*s, "Address");
    ASSERT_TRUE(address);
    EXPECT_EQ(address->Type(), "ADDRESS");
    EXPECT_EQ(address->Icon(), "addr.png");
    auto tags = sortedBy(address->SectionTags(), [](const SectionTag& t) { return t.Label(); });
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0]->Label(), "City");
    EXPECT_EQ(tags[0]->Text(), "Paris");
    // The order is the tag's position in its section, counted from 0. City is the second tag in
    // the reply, although it sorts first by label here.
    EXPECT_EQ(tags[0]->XmlOrder(), 1);
    EXPECT_EQ(tags[1]->XmlOrder(), 0);
    ASSERT_TRUE(sectionTitled(*s, "Hours"));
    EXPECT_EQ(sectionTitled(*s, "Hours")->SectionTags().size(), 1u);
}

TEST_F(ServicesXmlParserTest, OrderComesFromTopOrCountsOnFromTen) {
    auto directory = makeDirectory("lumora", "ENTERPRISE");
    parseServices("services_first.xml", directory);
    auto check = newContext();
    // A service with a Top of its own takes that as its order; the others are numbered from 10.
    // PRN2 has Top 3 and uses up no number, so PRN1 gets 10 and PRN3 gets 11.
    EXPECT_EQ(stored(check, "PRN1")->XmlOrder(), 10);
    EXPECT_EQ(stored(check, "PRN2")->XmlOrder(), 3);
    EXPECT_EQ(stored(check, "PRN2")->Top(), 3);
    EXPECT_EQ(stored(check, "PRN3")->XmlOrder(), 11);
    // Only the exact text "yes" is yes.
    EXPECT_EQ(stored(check, "PRN2")->DeviceColor(), false);
    EXPECT_EQ(stored(check, "PRN2")->deviceDuplex(), true);
}

TEST_F(ServicesXmlParserTest, SecondReplyUpdatesInPlaceAndPrunesWhatItNoLongerNames) {
    auto directory = makeDirectory("lumora", "ENTERPRISE");
    parseServices("services_first.xml", directory);
    // The ids are collected before the second reply is read, because they are what shows later
    // whether a row was updated or replaced.
    auto before = newContext();
    auto first = stored(before, "PRN1");
    const auto serviceId = first->objectId();
    const auto addressId = sectionTitled(*first, "Address")->objectId();
    // Filled by looking for the label and the type, as the rows come in no promised order.
    platform::ObjectId cityId, phoneId;
    for (const auto& t : sectionTitled(*first, "Address")->SectionTags())
        if (t->Label() == "City") cityId = t->objectId();
    for (const auto& l : first->Links())
        if (l->Type() == "PHONE") phoneId = l->objectId();

    // The same service, its id now in lower case.
    auto parser = parseServices("services_second.xml", directory);
    ASSERT_EQ(parser->services().size(), 1u);
    // The stored "PRN1" was found for "prn1": matching a service ignores case, and the spelling of
    // the latest reply is then written to the row.
    EXPECT_EQ(parser->service()->objectId(), serviceId);

    auto check = newContext();
    // Pruning works inside a service, not on the list of services: PRN2 and PRN3 are not in the
    // second reply and still stay.
    EXPECT_EQ(all<Service>(check).size(), 3u);
    // Fetched by object id, because the helper that looks for "PRN1" would miss the row after its
    // id changed case.
    auto s = check->objectWithId<Service>(serviceId);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->ServiceId(), "prn1");
    EXPECT_EQ(s->Status(), "BUSY");
    EXPECT_EQ(s->Name(), "Print Shop");
    // Attributes missing from the element are cleared or zeroed.
    EXPECT_FALSE(s->ServiceHash());
    EXPECT_EQ(s->Popularity(), 0.0);

    auto links = sortedBy(s->Links(), [](const Link& l) { return l.Type(); });
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0]->Type(), "EMAIL");
    EXPECT_EQ(links[0]->Data(), "shop@example.com");
    // The phone link kept its row although its text is new, so the text is not part of what
    // identifies a link.
    EXPECT_EQ(links[1]->objectId(), phoneId);
    EXPECT_EQ(links[1]->Text(), "Call");
    EXPECT_EQ(all<Link>(check).size(), 2u);  // MAP deleted, not only detached

    auto sections = sortedBy(s->Sections(), [](const Section& x) { return x.Title(); });
    ASSERT_EQ(sections.size(), 2u);
    // Address keeps its row, while Hours makes way for Prices; the count below shows that Hours
    // was deleted and not just cut off from the service.
    EXPECT_EQ(sections[0]->objectId(), addressId);
    EXPECT_EQ(sections[1]->Title(), "Prices");
    EXPECT_EQ(all<Section>(check).size(), 2u);

    auto tags = sortedBy(sections[0]->SectionTags(), [](const SectionTag& t) { return t.Label(); });
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0]->objectId(), cityId);  // same label and text: same row, new order
    // City was second behind Street in the first reply, with order 1; with Street gone it moves up
    // to 0 in the same row.
    EXPECT_EQ(tags[0]->XmlOrder(), 0);
    EXPECT_EQ(tags[1]->Label(), "Zip");
    EXPECT_EQ(tags[1]->XmlOrder(), 1);
    // Street, and the tag of the Hours section, are gone from the store.
    EXPECT_EQ(all<SectionTag>(check).size(), 3u);
}

TEST_F(ServicesXmlParserTest, PublicReplyAttachesServicesToThePartnerDirectoryNamed) {
    auto publicDirectory = makeDirectory("lumoraPPL", "PPL");
    // The parser will be given the public directory, so a service can reach this one only through
    // the directory named on its element.
    auto partner = makeDirectory("partnerA", "PARTNER");
    {
        auto context = newContext();
        auto service = context->insertNew<Service>();
        service->setServiceId("ABC");
        service->setDirectory(context->sameObject(partner));
        save(context);
    }
    auto parser = parseServices("services_public.xml", publicDirectory);
    // Four mentions but three rows: the second and the fourth are the same service and give the
    // same object.
    ASSERT_EQ(parser->services().size(), 4u);
    EXPECT_EQ(parser->services()[1], parser->services()[3]);

    auto check = newContext();
    auto services = all<Service>(check);
    ASSERT_EQ(services.size(), 3u);  // "abc" updated the stored "ABC"
    // Looked up through the parser's own object, which shows that it is the row stored above as
    // "ABC".
    auto abc = check->objectWithId<Service>(parser->services()[0]->objectId());
    EXPECT_EQ(abc->ServiceId(), "abc");
    EXPECT_EQ(abc->Name(), "Partner printer");
    ASSERT_TRUE(abc->Directory());
    EXPECT_EQ(abc->Directory()->objectId(), partner->objectId());
    auto xyz = stored(check, "XYZ");
    ASSERT_TRUE(xyz->Directory());
    EXPECT_EQ(xyz->Directory()->DirectoryId(), "partnerA");
    // The service is named twice in the reply, and this is the name its one row ends up with.
    EXPECT_EQ(xyz->Name(), "Listed twice");
    // A partner directory that is not stored gives a service without one.
    EXPECT_FALSE(stored(check, "lost")->Directory());
    // None of the services went to the directory the request was made for: they belong to the
    // partner or to no directory.
    EXPECT_TRUE(check->objectWithId<LMDirectory>(publicDirectory->objectId())->Services().empty());
}

TEST_F(ServicesXmlParserTest, DirectoryNotFoundFallsBackToTheExactStoreQuery) {
    auto directory = makeDirectory("lumora", "ENTERPRISE");
    parseServices("services_first.xml", directory);
    // "directory" names a directory that is not stored: the store query with
    // the exact id finds nothing, so a new row is made in the parser's own
    // directory.
    auto parser = std::make_shared<ServicesXmlParser>();
    ASSERT_TRUE(
        parse("<response><body><services><service id=\"PRN3\" directory=\"elsewhere\"><name>n</name>"
              "</service></services></body></response>",
              newContext(), directory, {parser}));
    auto check = newContext();
    // Three rows from the first reply and one new one, so two rows now carry the id PRN3.
    EXPECT_EQ(all<Service>(check).size(), 4u);
    // Unlike the public reply above, where an unknown directory leaves the service without one, an
    // enterprise reply falls back to the parser's directory.
    EXPECT_EQ(check->objectWithId<Service>(parser->service()->objectId())->Directory()->objectId(),
              directory->objectId());
}

// A reply that names the same link, section, tag or service twice: the
// second mention finds the row the first one made or kept, in a store that
// is empty and in one that already holds the rows, so nothing is made twice.
TEST_F(ServicesXmlParserTest, RepeatsWithinOneReplyFindTheRowsOfTheFirstMention) {
    // Repeats on several levels: the PHONE link has the same type and data but another text, City
    // comes twice in one section, and the whole Address section comes again with fewer tags.
    const std::string service =
        "<service id=\"R1\" directory=\"lumora\" status=\"ONLINE\"><name>Repeat</name>"
        "<links><link type=\"PHONE\" data=\"1\">first</link><link type=\"PHONE\" data=\"1\">again</link>"
        "<link type=\"MAP\" data=\"geo\">Map</link></links>"
        "<sections><section type=\"ADDRESS\" title=\"Address\" icon=\"a.png\">"
        "<tag label=\"City\">Paris</tag><tag label=\"City\">Paris</tag><tag "
        "label=\"Zip\">75001</tag></section>"
        "<section type=\"ADDRESS\" title=\"Address\" icon=\"a.png\"><tag label=\"City\">Paris</tag></section>"
        "</sections></service>";
    // The same element twice over, so everything inside it is also met again under a service that
    // was just handled.
    const std::string reply =
        "<response><body><services>" + service + service + "</services></body></response>";
    auto directory = makeDirectory("lumora", "ENTERPRISE");
    // The first round starts with an empty store and the second with the rows the first one saved;
    // the same counts must come out of both.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto parser = std::make_shared<ServicesXmlParser>();
        ASSERT_TRUE(parse(reply, newContext(), directory, {parser}));
        ASSERT_EQ(parser->services().size(), 2u);
        // Both mentions are listed, and both are the same object and not two objects for one row.
        EXPECT_EQ(parser->services()[0], parser->services()[1]);

        auto check = newContext();
        ASSERT_EQ(all<Service>(check).size(), 1u);
        auto links = sortedBy(all<Link>(check), [](const Link& l) { return l.Type(); });
        ASSERT_EQ(links.size(), 2u);
        EXPECT_EQ(links[0]->Type(), "MAP");
        // The later mention updates the row: "first" is replaced by "again".
        EXPECT_EQ(links[1]->Text(), "again");
        ASSERT_EQ(all<Section>(check).size(), 1u);
        // The section's second mention names City alone; Zip, named earlier
        // in the same service, stays.
        auto tags = sortedBy(all<SectionTag>(check), [](const SectionTag& t) { return t.Label(); });
        ASSERT_EQ(tags.size(), 2u);
        EXPECT_EQ(tags[0]->Label(), "City");
        // City is the first tag in both mentions of the section, so its order is 0 despite the
        // repeat at position 1 in between.
        EXPECT_EQ(tags[0]->XmlOrder(), 0);
        EXPECT_EQ(tags[1]->Label(), "Zip");
    }
}

TEST_F(ServicesXmlParserTest, SectionWithoutIconIsReplacedEachTime) {
    auto directory = makeDirectory("lumora", "ENTERPRISE");
    parseServices("services_noicon.xml", directory);
    // The id is copied out, so it stays usable after the temporary context and its rows are gone.
    const auto firstSection = all<Section>(newContext()).at(0)->objectId();
    parseServices("services_noicon.xml", directory);
    auto check = newContext();
    auto sections = all<Section>(check);
    ASSERT_EQ(sections.size(), 1u);
    // A section without an icon finds no stored match, not even one from the same reply text, so a
    // new row is made and the old one pruned. Address above has an icon and keeps its row.
    EXPECT_NE(sections[0]->objectId(), firstSection);
    // The old section's tag went with it; otherwise there would be two.
    EXPECT_EQ(all<SectionTag>(check).size(), 1u);
}

TEST_F(ServicesXmlParserTest, TruncatedReplyFailsAndTheStoreKeepsItsRows) {
    auto directory = makeDirectory("lumora", "ENTERPRISE");
    parseServices("services_first.xml", directory);
    // The parse returns false and the fixture does not save, so whatever the parser changed before
    // the text broke off stays in its context and does not reach the store.
    parseServices("services_truncated.xml", directory, false);
    auto check = newContext();
    auto s = stored(check, "PRN1");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Status(), "ONLINE");
    EXPECT_EQ(s->Links().size(), 2u);
    EXPECT_EQ(s->Sections().size(), 2u);
}

}  // namespace
}  // namespace lumora::test
