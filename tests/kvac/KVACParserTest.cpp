/*
 * Feeds literal XML replies to KVACParser and checks both the files it returns and whether it
 * finished the document. Each ParseCase pairs a reply with its expected outcome; the parameterised
 * test runs it through a new parser and compares the files field by field, in document order.
 * Completeness is checked separately from the list, because a reply that breaks off can still
 * yield files and a finished one can hold no list. A second test sends several replies through one
 * parser, so that state left from an earlier parse would show.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Services/Parsers/KVACParser.h"

namespace lumora::test {
namespace {

// The defaults equal what is expected for elements a reply leaves out, empty text and zero, so a
// case spells out just the fields its reply fills.
KVACFile file(std::string guid, std::string jobName = {}, std::string application = {}, int pages = 0,
              int size = 0, std::string submitted = {}) {
    KVACFile f;
    f.setGuid(std::move(guid));
    f.setJobName(std::move(jobName));
    f.setApplicationName(std::move(application));
    f.setTotalPages(pages);
    f.setSize(size);
    f.setSubmittedDate(std::move(submitted));
    return f;
}

struct ParseCase {
    const char* name;
    std::string reply;
    // nullopt means the reply has no list at all, an empty vector a list without files:
    // <ArrayOfString> expects the first, <Files/> the second.
    std::optional<std::vector<KVACFile>> files;
    bool complete;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of ParseCase.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class KVACParserTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(KVACParserTest, ReadsTheHeldFiles) {
    const ParseCase& c = GetParam();
    KVACParser parser;
    const auto files = parser.parseFiles(c.reply);
    // Has to be fatal: after it, c.files being set also means that files can be dereferenced. The
    // size check below does the same for the indexing.
    ASSERT_EQ(files.has_value(), c.files.has_value());
    if (c.files) {
        ASSERT_EQ(files->size(), c.files->size());
        for (std::size_t i = 0; i < files->size(); ++i) {
            const KVACFile& got = (*files)[i];
            const KVACFile& want = (*c.files)[i];
            EXPECT_EQ(got.guid(), want.guid()) << i;
            EXPECT_EQ(got.jobName(), want.jobName()) << i;
            EXPECT_EQ(got.applicationName(), want.applicationName()) << i;
            EXPECT_EQ(got.totalPages(), want.totalPages()) << i;
            EXPECT_EQ(got.size(), want.size()) << i;
            EXPECT_EQ(got.submittedDate(), want.submittedDate()) << i;
        }
    }
    EXPECT_EQ(parser.wasComplete(), c.complete);
    // Holds for the cut and malformed replies too: a file that was open when the parse stopped
    // must not stay behind as the current one.
    EXPECT_FALSE(parser.currentFileObject());
}

// The default namespace on the list must not hide its elements, and the two dates differ in form
// because they are expected back as plain text, unconverted.
const std::string kTwoFiles =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Files xmlns=\"http://tempuri.org/\">"
    "<File><Guid>G-1</Guid><JobName>Budget.xlsx</JobName><ApplicationName>Excel</ApplicationName>"
    "<TotalPages>3</TotalPages><Size>20480</Size><SubmittedDate>2026-12-01T09:30:00</SubmittedDate></File>"
    "<File><Guid>G-2</Guid><JobName>Notes</JobName><ApplicationName>Word</ApplicationName>"
    "<TotalPages>12</TotalPages><Size>1024</Size><SubmittedDate>12/2/2026 10:00 AM</SubmittedDate></File>"
    "</Files>";

// Numbers are read from the front: "12 pages" gives 12, "pages: 4" gives 0, and 99999999999 stops
// at 2147483647, the largest 32-bit int. Both character references, decimal 233 and hex E9, are
// the same letter, expected as the UTF-8 bytes C3 A9. A file counts once its end tag is read, so
// the cut reply keeps "whole" and drops "cut". The lambda turns case names into test names, which
// must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Replies, KVACParserTest,
    ::testing::Values(
        ParseCase{"TwoFilesInDocumentOrder", kTwoFiles,
                  std::vector<KVACFile>{file("G-1", "Budget.xlsx", "Excel", 3, 20480, "2026-12-01T09:30:00"),
                                        file("G-2", "Notes", "Word", 12, 1024, "12/2/2026 10:00 AM")},
                  true},
        ParseCase{"NumbersReadAsFarAsTheDigitsGo",
                  "<Files><File><Guid>a</Guid><TotalPages>12 pages</TotalPages><Size>  77</Size></File>"
                  "<File><Guid>b</Guid><TotalPages>pages: 4</TotalPages><Size></Size></File>"
                  "<File><Guid>c</Guid><TotalPages>99999999999</TotalPages><Size>-5</Size></File></Files>",
                  std::vector<KVACFile>{file("a", "", "", 12, 77), file("b", "", "", 0, 0),
                                        file("c", "", "", 2147483647, -5)},
                  true},
        ParseCase{"EscapedTextArrivesWhole",
                  "<Files><File><Guid>g</Guid><JobName>Q&amp;A &lt;draft&gt; "
                  "&#233;t&#xE9;</JobName></File></Files>",
                  std::vector<KVACFile>{file("g", "Q&A <draft> \xC3\xA9t\xC3\xA9")}, true},
        ParseCase{"AnEmptyElementIsAnEmptyText",
                  "<Files><File><Guid>first</Guid><JobName>One</JobName></File>"
                  "<File><Guid/><JobName></JobName></File></Files>",
                  std::vector<KVACFile>{file("first", "One"), file("", "")}, true},
        ParseCase{"NoFilesElementIsNoList", "<ArrayOfString><string>x</string></ArrayOfString>", std::nullopt,
                  true},
        ParseCase{"AnEmptyListIsAList", "<Files/>", std::vector<KVACFile>{}, true},
        ParseCase{"AFileBeforeTheListIsDropped",
                  "<R><File><Guid>early</Guid></File><Files><File><Guid>late</Guid></File></Files></R>",
                  std::vector<KVACFile>{file("late")}, true},
        ParseCase{
            "ASecondListReplacesTheFirst",
            "<R><Files><File><Guid>one</Guid></File></Files><Files><File><Guid>two</Guid></File></Files></R>",
            std::vector<KVACFile>{file("two")}, true},
        ParseCase{"NamesAreComparedExactly",
                  "<Files><File><guid>lower</guid><GUID>upper</GUID><Guid>right</Guid><Extra>x</Extra></File>"
                  "<file><Guid>ignored</Guid></file></Files>",
                  std::vector<KVACFile>{file("right")}, true},
        ParseCase{"ACutReplyKeepsTheCompleteFiles",
                  "<Files><File><Guid>whole</Guid></File><File><Guid>cut</Guid><JobName>Hal",
                  std::vector<KVACFile>{file("whole")}, false},
        ParseCase{"MalformedMarkupStopsTheParse",
                  "<Files><File><Guid>ok</Guid></File><File><Guid>bad</Size></File></Files>",
                  std::vector<KVACFile>{file("ok")}, false},
        ParseCase{"NotXmlAtAll", "401 - Unauthorized", std::nullopt, false},
        ParseCase{"AnEmptyReply", "", std::nullopt, false},
        ParseCase{
            "ADocumentTypeIsRefused",
            "<!DOCTYPE Files [<!ENTITY big \"xxxxxxxx\">]><Files><File><Guid>&big;</Guid></File></Files>",
            std::nullopt, false}),
    [](const ::testing::TestParamInfo<ParseCase>& param) { return std::string(param.param.name); });

TEST(KVACParserReuse, EachParseStartsAfresh) {
    KVACParser parser;
    ASSERT_TRUE(parser.parseFiles(kTwoFiles));
    // Well-formed XML without a list: the two files of the parse before must not come back, yet
    // the parse counts as complete.
    EXPECT_FALSE(parser.parseFiles(std::string("<Other/>")));
    EXPECT_TRUE(parser.wasComplete());
    // The same reply as data instead of a string. A size of 2, not 4, shows that the list starts
    // over rather than growing.
    const auto files = parser.parseFiles(platform::dataFromString(kTwoFiles));
    ASSERT_TRUE(files);
    EXPECT_EQ(files->size(), 2u);
}

}  // namespace
}  // namespace lumora::test
