/*
 * Runs whole replies through the fixture's dispatcher and looks at what the header parser made of
 * them: the header object in memory, the service rows its secure items touch in the store, and the
 * delegate's power to end the parse. The fixture puts a new header parser into header_ for each
 * parse, so the checks read the result of the latest reply. Store checks go through a context
 * opened after the parse, which shows what was saved and not what the parsing context still holds.
 */
#include <gtest/gtest.h>

#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/Secure.h"
#include "Services/DataModel/Service.h"
#include "Services/Parsers/ResponseHeaderXmlParser.h"
#include "Services/Parsers/ServicesXmlParser.h"
#include "tests/xml/ReplyFixture.h"

namespace lumora::test {
namespace {

class ResponseHeaderXmlParserTest : public ReplyFixture {};

// Stops the reply when the header carries the given status.
class StopOnStatus : public ResponseHeaderXmlParserProtocol {
public:
    explicit StopOnStatus(PPLResponseStatus stopOn) : stopOn_(stopOn) {}
    // The answer decides whether the parse goes on: true ends it, false lets the body be read. An
    // unset header counts as Ok here, so the mock does not crash on it.
    bool finishedHeaderParsing(ResponseHeaderXmlParser& parser) override {
        ++calls;
        seenCode = parser.header() ? parser.header()->statusCode() : PPLResponseStatus::Ok;
        return seenCode == stopOn_;
    }
    int calls = 0;
    PPLResponseStatus seenCode = PPLResponseStatus::Ok;

private:
    PPLResponseStatus stopOn_;
};

TEST_F(ResponseHeaderXmlParserTest, ReadsStatusNoticesAndInfoTags) {
    auto context = newContext();
    ASSERT_TRUE(parseFixture("header_full.xml", context, nullptr, {}));
    const auto& header = header_->header();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->queryTime(), "0.042");
    EXPECT_EQ(header->version(), "3.1");
    EXPECT_EQ(header->statusCode(), PPLResponseStatus::AuthenticationReset);
    EXPECT_EQ(header->statusSeverity(), PPLResponseSeverity::Warning);
    // Messages are kept as collected.
    EXPECT_EQ(header->statusMessage(), " Your account was reset ");
    EXPECT_EQ(header->statusOptionalMessage(), "Sign in again");
    ASSERT_TRUE(header->infoTags());
    // A fatal check, because the lines below index both tags.
    ASSERT_EQ(header->infoTags()->size(), 2u);
    const auto& first = *(*header->infoTags())[0];
    EXPECT_EQ(first.infoType(), InfoTagType::NewServerAddress);
    EXPECT_EQ(first.infoData(), "https://print.example.com/gd");
    EXPECT_EQ(first.infoDisplay(), "New address");
    const auto& second = *(*header->infoTags())[1];
    EXPECT_EQ(second.infoType(), InfoTagType::UserTagExpired);
    EXPECT_EQ(second.infoData(), "only data");
    EXPECT_EQ(second.infoDisplay(), "");
    EXPECT_TRUE(header->secure().empty());
}

// An absent part shows up in two ways: the version, query time and codes fall back to empty or
// default values, while the messages and the info tags stay unset.
TEST_F(ResponseHeaderXmlParserTest, MissingPartsKeepTheirDefaultsAndOtherPathsAreIgnored) {
    auto context = newContext();
    ASSERT_TRUE(parseFixture("header_empty.xml", context, nullptr, {}));
    const auto& header = header_->header();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->queryTime(), "");
    EXPECT_EQ(header->version(), "");
    EXPECT_EQ(header->statusCode(), PPLResponseStatus::Ok);
    EXPECT_EQ(header->statusSeverity(), PPLResponseSeverity::NotRelevant);
    EXPECT_FALSE(header->statusMessage());
    EXPECT_FALSE(header->statusOptionalMessage());
    EXPECT_FALSE(header->infoTags());
}

TEST_F(ResponseHeaderXmlParserTest, StatusCodeIsTheIntegerPartOfTheTrimmedNumber) {
    struct Case {
        const char* text;
        int code;
    };
    // The fraction is cut off and not rounded, so "2.9" gives 2. Text without a leading number
    // gives 0, and "99999999999" is held to 2147483647 instead of wrapping round.
    for (const Case& c : {Case{"14", 14}, Case{"\n  14 \n", 14}, Case{"2.9", 2}, Case{"abc", 0}, Case{"", 0},
                          Case{"7 apples", 7}, Case{"-3", -3}, Case{"99999999999", 2147483647}}) {
        auto context = newContext();
        const std::string xml =
            std::string("<response><header><status><code>") + c.text + "</code></status></header></response>";
        ASSERT_TRUE(parse(xml, context, nullptr, {}));
        EXPECT_EQ(static_cast<int>(header_->header()->statusCode()), c.code) << c.text;
    }
}

TEST_F(ResponseHeaderXmlParserTest, ReplyWithoutHeaderLeavesItUnset) {
    auto context = newContext();
    ASSERT_TRUE(parse("<response><body/></response>", context, nullptr, {}));
    // header_ itself is set by the fixture; it is the header object inside it that is missing when
    // no header element came.
    EXPECT_FALSE(header_->header());
}

TEST_F(ResponseHeaderXmlParserTest, SecureItemsUpdateStoredServicesAndMakeMissingOnes) {
    auto directory = makeDirectory("lumora", "ENTERPRISE");
    {
        // The old row is saved in a context of its own, so the parse has to find it through the
        // store.
        auto context = newContext();
        auto service = context->insertNew<Service>();
        service->setServiceId("PRN1");
        service->setNetworkHost("old.example.com");
        service->setServiceHash("old");
        // The directory was made in another context; sameObject gives this context's object for
        // it, which the relation needs.
        service->setDirectory(context->sameObject(directory));
        save(context);
    }
    auto context = newContext();
    ASSERT_TRUE(parseFixture("header_secure.xml", context, directory, {}));
    const auto& secure = header_->header()->secure();
    ASSERT_EQ(secure.size(), 3u);
    // Comparing pointers works here because both entries come from the one parsing context.
    EXPECT_EQ(secure[0], secure[2]);  // listed twice, one row

    auto check = newContext();
    // Sorted by id, PRN1, the updated row, comes first and PRN9, the new one, second.
    auto services = sortedBy(all<Service>(check), [](const Service& s) { return s.ServiceId(); });
    ASSERT_EQ(services.size(), 2u);
    // The two objects live in different contexts, so the stored identity is compared, not the
    // pointers.
    EXPECT_EQ(services[0]->objectId(), secure[0]->objectId());
    EXPECT_EQ(services[0]->ServiceId(), "PRN1");
    EXPECT_EQ(services[0]->NetworkHost(), "printer1.example.com");
    EXPECT_EQ(services[0]->NetworkContentAccount(), "acct1");
    EXPECT_EQ(services[0]->ServiceHash(), "H1");
    EXPECT_EQ(services[0]->Name(), "Front Desk");
    EXPECT_TRUE(services[0]->Secure());
    // A service not stored yet is made, with only what the item says.
    EXPECT_EQ(services[1]->ServiceId(), "PRN9");
    EXPECT_EQ(services[1]->NetworkHost(), "printer9.example.com");
    EXPECT_FALSE(services[1]->NetworkContentAccount());
    EXPECT_FALSE(services[1]->ServiceHash());
    EXPECT_EQ(services[1]->Name(), "Back Office");
    EXPECT_TRUE(services[1]->Secure());
    ASSERT_TRUE(services[1]->Directory());
    EXPECT_EQ(services[1]->Directory()->DirectoryId(), "lumora");
    // Three items in the reply, but two rows: the repeated item did not add one.
    EXPECT_EQ(all<Secure>(check).size(), 2u);
}

TEST_F(ResponseHeaderXmlParserTest, StatusThatStopsTheParseHidesTheBody) {
    auto directory = makeDirectory("lumora", "ENTERPRISE");
    // The same reply is read twice. It carries AuthenticationReset, so a delegate waiting for that
    // status ends the parse, and one waiting for ServerError sees the same code, answers false and
    // lets the service in the body through.
    for (bool stop : {true, false}) {
        StopOnStatus delegate(stop ? PPLResponseStatus::AuthenticationReset : PPLResponseStatus::ServerError);
        auto context = newContext();
        auto services = std::make_shared<ServicesXmlParser>();
        const bool ok = parse(readFixture("header_stop.xml"), context, directory, {services}, &delegate);
        EXPECT_EQ(delegate.calls, 1);
        EXPECT_EQ(delegate.seenCode, PPLResponseStatus::AuthenticationReset);
        // A stop requested by the delegate makes the parse report failure, and the fixture then
        // skips the save.
        EXPECT_EQ(ok, !stop);
        EXPECT_EQ(services->services().size(), stop ? 0u : 1u);
        // The header read so far stays available to the executor.
        ASSERT_TRUE(header_->header());
        EXPECT_EQ(header_->header()->statusMessage(), "Authentication reset");
    }
}

}  // namespace
}  // namespace lumora::test
