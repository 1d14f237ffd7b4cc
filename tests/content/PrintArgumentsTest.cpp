/*
 * Checks the text that PrintArguments renders for a job request, in a cloud and an enterprise
 * form, and the file list inside it. The fixture writes two files of known size and fixes the
 * timestamp, so whole bodies can be compared character by character. Bodies that differ in an
 * optional part go through a table that looks for pieces of text instead. A timestamp has to be
 * set before a body is asked for, or the call throws.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/Service.h"
#include "Services/Helpers/ProgrammingError.h"
#include "Services/Tasks/Jobs/PrintArguments.h"
#include "tests/content/ContentTestSupport.h"

namespace lumora {
namespace {

using test::ContentFixture;

// Name, path and render mark are set independently, so an item can be called "c d.pdf" while its
// path ends in c.pdf.
std::shared_ptr<PrintableContentBase> file(const std::filesystem::path& path, std::string name,
                                           bool render = false) {
    auto content = std::make_shared<PrintableContentBase>();
    content->setFileName(std::move(name));
    content->setUrl(path);
    content->setShouldRenderOnServer(render);
    return content;
}

class PrintArgumentsTest : public ContentFixture {
protected:
    // The sizes 1000 and 2000 come back in the file list, and the 1700000000123 milliseconds
    // appear unrounded in the body.
    void SetUp() override {
        ContentFixture::SetUp();
        writeFile(root_.path() / "one" / "a.jpg", 1000);
        writeFile(root_.path() / "two" / "b.doc", 2000);
        arguments_.setTimestamp(platform::WallTime(std::chrono::milliseconds(1700000000123)));
    }

    std::shared_ptr<Service> serviceWithHash(std::optional<std::string> hash) {
        auto service = context_->insertNew<Service>();
        service->setServiceHash(std::move(hash));
        return service;
    }

    std::shared_ptr<LMManagedObjectContext> context_ =
        DataModelService::sharedDataModelService().newPrivateContext();
    PrintArguments arguments_;
};

TEST_F(PrintArgumentsTest, DefaultsOfARequest) {
    PrintArguments fresh;
    EXPECT_EQ(fresh.delivery(), 1);
    EXPECT_EQ(fresh.nCopies(), 1);
    EXPECT_EQ(fresh.color(), 0);
    EXPECT_EQ(fresh.duplex(), 0);
    EXPECT_EQ(fresh.collation(), 0);
    EXPECT_EQ(fresh.mediaSize(), 0);
    EXPECT_FALSE(fresh.notifyEmail());
    EXPECT_TRUE(fresh.files().empty());
    EXPECT_FALSE(fresh.timestamp());
    EXPECT_EQ(fresh.getShortQueryString(), "");
}

TEST_F(PrintArgumentsTest, BodyWithoutTimestampIsAProgrammingErrorForBothKinds) {
    PrintArguments fresh;
    for (bool enterprise : {false, true}) {
        try {
            (void)fresh.getFullQueryString(enterprise);
            // Reached only when nothing was thrown. An exception of another type passes the catch
            // by, and googletest then fails the test.
            ADD_FAILURE() << "no error raised";
        } catch (const ProgrammingError& error) {
            EXPECT_EQ(error.name(), "KVLumoraService");
            EXPECT_STREQ(error.what(), "This operation must have a timestamp.");
        }
    }
}

// An entry is the quoted name, a slash and the size of the file at the item's path, with /r added
// for server rendering. Nothing exists at gone/c.pdf, which gives size 0 and no error.
TEST_F(PrintArgumentsTest, FileListGivesSizesQuotesAndRenderMarks) {
    arguments_.setFiles({file(root_.path() / "one" / "a.jpg", "a.jpg"),
                         file(root_.path() / "two" / "b.doc", "b.doc", true),
                         file(root_.path() / "gone" / "c.pdf", "c d.pdf")});
    EXPECT_EQ(arguments_.fileNamesList(), "\"a.jpg\"/1000,\"b.doc\"/2000/r,\"c d.pdf\"/0");
    arguments_.setFiles({});
    EXPECT_EQ(arguments_.fileNamesList(), "");
}

// Values are percent-encoded: "h/1 2" becomes h%2F1%202, and the quotes, slashes and commas of the
// file list become %22, %2F and %2C. The three copies leave no trace, because a cloud body carries
// no settings.
TEST_F(PrintArgumentsTest, CloudBodyOfAPhotoJob) {
    arguments_.setService(serviceWithHash("h/1 2"));
    arguments_.setAccepted(2);
    arguments_.setSource("PICTURESAPP");
    arguments_.setNCopies(3);
    arguments_.setFiles(
        {file(root_.path() / "one" / "a.jpg", "a.jpg"), file(root_.path() / "two" / "b.doc", "b.doc", true)});
    const std::string expected =
        "timestamp=1700000000123&delivery=1&accepted=2&hash=h%2F1%202"
        "&filenames=%22a.jpg%22%2F1000%2C%22b.doc%22%2F2000%2Fr&source=PICTURESAPP";
    EXPECT_EQ(arguments_.getFullQueryString(false), expected);
    // The job creation renders twice (length, then body): same text.
    EXPECT_EQ(arguments_.getFullQueryString(false), expected);
}

// With no files the filenames parameter stays, with an empty value. The setters called here leave
// the third and sixth settings at 0, and the commas between settings are not encoded.
TEST_F(PrintArgumentsTest, EnterpriseBodyCarriesSettingsAndNeverTheSource) {
    arguments_.setSource("PICTURESAPP");
    arguments_.setNCopies(2);
    arguments_.setColor(2);
    arguments_.setDuplex(1);
    arguments_.setMediaSize(2);
    arguments_.setCollation(1);
    EXPECT_EQ(arguments_.getFullQueryString(true),
              "timestamp=1700000000123&delivery=1&filenames=&settings=2,2,0,1,2,0,1");
}

// One table row: fill changes fresh arguments, and the body must then contain each text in present
// and none in absent.
struct BodyCase {
    const char* name;
    std::function<void(PrintArguments&)> fill;
    bool enterprise;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

TEST_F(PrintArgumentsTest, OptionalPartsOfTheBody) {
    const std::vector<BodyCase> cases = {
        {"accepted 0 adds nothing", [](PrintArguments& a) { a.setAccepted(0); }, false, {}, {"accepted"}},
        {"accepted absent adds nothing", [](PrintArguments&) {}, false, {}, {"accepted"}},
        {"a cloud body never has settings",
         [](PrintArguments& a) { a.setNCopies(4); },
         false,
         {},
         {"settings"}},
        {"retail delivery", [](PrintArguments& a) { a.setDelivery(3); }, false, {"&delivery=3&"}, {}},
        {"location after delivery",
         [](PrintArguments& a) {
             a.setLatitude(45.5);
             a.setLongitude(-73.25);
             a.setAccuracy(10);
         },
         false,
         {"&delivery=1&latitude=45.500000&longitude=-73.250000&accuracy=10&filenames="},
         {}},
        {"label, description and password are encoded",
         [](PrintArguments& a) {
             // A raw & or = would split the label into a second parameter, so the absent text x=1
             // proves that it appears only as x%3D1.
             a.setLabel("my job&x=1");
             a.setDesc("d");
             a.setPassword("p w");
         },
         true,
         {"&label=my%20job%26x%3D1&desc=d&filenames=", "&settings=1,0,0,0,0,0,0&password=p%20w"},
         {"x=1"}},
        {"empty texts add nothing",
         [](PrintArguments& a) {
             a.setLabel("");
             a.setDesc("");
             a.setPassword("");
             a.setSource("");
         },
         false,
         {},
         {"label", "desc", "password", "source"}},
        {"a service without hash adds none",
         [](PrintArguments& a) { a.setHash("ignored"); },
         false,
         {},
         {"hash"}},
        {"e-mail confirmation ends the body",
         [](PrintArguments& a) { a.setNotifyEmail(true); },
         false,
         {"&notifyemail=1"},
         {}},
        {"a source that tries to add a parameter",
         [](PrintArguments& a) { a.setSource("X&notifyemail=1"); },
         false,
         {"&source=X%26notifyemail%3D1"},
         {"&notifyemail=1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrintArguments arguments;
        arguments.setTimestamp(platform::WallTime(std::chrono::milliseconds(5)));
        c.fill(arguments);
        const std::string body = arguments.getFullQueryString(c.enterprise);
        // Searching backwards from position 0 can match only at the very start, so timestamp and
        // delivery must come first.
        EXPECT_EQ(body.rfind("timestamp=5&delivery=", 0), 0u) << body;
        for (const auto& text : c.present) EXPECT_NE(body.find(text), std::string::npos) << body;
        for (const auto& text : c.absent) EXPECT_EQ(body.find(text), std::string::npos) << body;
    }
}

}  // namespace
}  // namespace lumora
