/*
 * Exercises the dispatcher that reads XML and hands each element's start and end, with its full
 * path, to the registered parsers. Recording parsers write down what they receive, and the tests
 * compare the log with the expected lines, so both content and order are checked. Covered are path
 * and section matching, registration and removal, aborting, broken or refused documents, size and
 * depth limits, and the state kept between parses. Events are delivered while the text is still
 * being read, so a parse that fails late has already delivered the earlier ones.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Services/Parsers/XmlParserHelper.h"
#include "tests/support/TempDir.h"
#include "tests/xml/Fixtures.h"
#include "tests/xml/RecordingParser.h"

namespace lumora::test {
namespace {

using Log = std::vector<std::string>;

// Reads xml with one recorder and returns a copy of its log, which outlives the recorder. An empty
// section matches each path, so by default the whole document is logged. The outcome of the parse
// is checked here; the log is returned either way.
Log parseAll(const std::string& xml, bool expectOk = true, const std::string& section = {}) {
    XmlParserHelper helper(xml);
    auto recorder = std::make_shared<RecordingParser>(section);
    helper.addDelegate(recorder);
    EXPECT_EQ(helper.parse(), expectOk) << helper.errorDescription();
    return recorder->log();
}

struct EventCase {
    // Becomes part of the gtest name through the lambda that ends the table, so it must be unique
    // and hold only letters, digits and underscores.
    const char* name;
    const char* xml;
    Log expected;
};

class DispatcherEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(DispatcherEvents, DeliversFullPathsAttributesAndText) {
    EXPECT_EQ(parseAll(GetParam().xml), GetParam().expected);
}

// An element's text is delivered with its end event, after the events of its children. In
// <a>x<b>in</b>y</a> the "x" is kept while b is read and comes with the end of a; "y" comes after
// a child and is dropped. Whitespace is not trimmed, entities and CDATA arrive as plain text, and
// the Latin-1 byte E9 arrives as the two UTF-8 bytes C3 A9.
INSTANTIATE_TEST_SUITE_P(
    Table, DispatcherEvents,
    ::testing::Values(EventCase{"Nested",
                                "<response><body a=\"1\" b=\"two\"><jobs/></body></response>",
                                {"S /response", "S /response/body a=1 b=two", "S /response/body/jobs",
                                 "E /response/body/jobs []", "E /response/body []", "E /response []"}},
                      EventCase{"MixedContentKeepsTextBeforeFirstChild",
                                "<a>x<b>in</b>y</a>",
                                {"S /a", "S /a/b", "E /a/b [in]", "E /a [x]"}},
                      EventCase{"TextBetweenAndAfterChildrenIsNotKept",
                                "<a>x<b/>y<c>z</c>w</a>",
                                {"S /a", "S /a/b", "E /a/b []", "S /a/c", "E /a/c [z]", "E /a [x]"}},
                      EventCase{"SiblingsOfTheSameName",
                                "<r><s>1</s><s>2</s></r>",
                                {"S /r", "S /r/s", "E /r/s [1]", "S /r/s", "E /r/s [2]", "E /r []"}},
                      EventCase{"TextKeptAsReported",
                                "<r><c>\n  14 \n</c><d>a &amp; b &#233;</d><e><![CDATA[<x>]]></e></r>",
                                {"S /r", "S /r/c", "E /r/c [\n  14 \n]", "S /r/d", "E /r/d [a & b \xC3\xA9]",
                                 "S /r/e", "E /r/e [<x>]", "E /r []"}},
                      EventCase{"SameNameNestedInItself",
                                "<job><job>i</job></job>",
                                {"S /job", "S /job/job", "E /job/job [i]", "E /job []"}},
                      EventCase{"Latin1DocumentReachesParsersAsUtf8",
                                "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xE9</r>",
                                {"S /r", "E /r [\xC3\xA9]"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(XmlParserHelper, SectionFilterIsASubstringOfThePath) {
    const std::string xml =
        "<response><header><status><code>0</code></status></header>"
        "<body><jobs><job><content><files><file>a.pdf</file></files></content></job></jobs></body></"
        "response>";
    // The section is searched for in the full path, so jobs and everything below it match, while
    // response and body, whose paths are shorter, do not: five elements with a start and an end
    // each.
    Log log = parseAll(xml, true, "/response/body/jobs");
    EXPECT_EQ(log,
              (Log{"S /response/body/jobs", "S /response/body/jobs/job", "S /response/body/jobs/job/content",
                   "S /response/body/jobs/job/content/files", "S /response/body/jobs/job/content/files/file",
                   "E /response/body/jobs/job/content/files/file [a.pdf]",
                   "E /response/body/jobs/job/content/files []", "E /response/body/jobs/job/content []",
                   "E /response/body/jobs/job []", "E /response/body/jobs []"}));

    Log header = parseAll(xml, true, "/response/header");
    // Header, status and code give three starts and then three ends, so index 3 is the end of the
    // innermost element, code.
    EXPECT_EQ(header.size(), 6u);
    EXPECT_EQ(header[3], "E /response/header/status/code [0]");
}

TEST(XmlParserHelper, SectionMayStartAnywhereInThePath) {
    const std::string xml = "<response><body><jobs><job>1</job></jobs><other/></body></response>";
    struct Case {
        std::string section;
        std::size_t events;
    };
    // Sections with and without '/', ending inside a name or on a '/'.
    for (const Case& c : {Case{"body/jo", 4}, Case{"jobs/job", 2}, Case{"/job", 4}, Case{"e/body", 8},
                          Case{"/response/body/jobs/job/x", 0}, Case{"Body", 0}, Case{"ob", 4},
                          Case{"sponse", 10}, Case{"/", 10}, Case{"ponse/body/", 6}, Case{"y/jobs/j", 2},
                          Case{"s/job/", 0}, Case{"bodyjobs", 0}}) {
        EXPECT_EQ(parseAll(xml, true, c.section).size(), c.events) << c.section;
    }
}

TEST(XmlParserHelper, ManyParsersEachGetTheirOwnSection) {
    // More parsers than the per-element match masks hold.
    XmlParserHelper helper("<r><a1x/><a2x>t</a2x><a69x/></r>");
    std::vector<std::shared_ptr<RecordingParser>> parsers;
    for (int i = 0; i < 70; ++i) {
        // The closing x ends the number: without it "/a6" would also be found in the path of a69x.
        parsers.push_back(std::make_shared<RecordingParser>("/a" + std::to_string(i) + "x"));
        helper.addDelegate(parsers.back());
    }
    auto all = std::make_shared<RecordingParser>();
    helper.addDelegate(all);
    ASSERT_TRUE(helper.parse());
    // Four elements, r and its three children, with a start and an end each.
    EXPECT_EQ(all->log().size(), 8u);
    for (int i = 0; i < 70; ++i) {
        // The last parser is among the three, so one registered beyond the size of a mask is shown
        // to receive its events too.
        const bool named = i == 1 || i == 2 || i == 69;
        EXPECT_EQ(parsers[i]->log().size(), named ? 2u : 0u) << i;
    }
    EXPECT_EQ(parsers[2]->log().back(), "E /r/a2x [t]");
}

TEST(XmlParserHelper, ParserUnregisteredMidParseGetsNothingMore) {
    Log shared;
    XmlParserHelper helper("<r><a/><b/><c/></r>");
    auto first = std::make_shared<RecordingParser>("", &shared, "1:");
    auto second = std::make_shared<RecordingParser>("/r/", &shared, "2:");
    auto third = std::make_shared<RecordingParser>("/r/c", &shared, "3:");
    // Runs in the middle of a delivery: the first parser is served before the second, so the
    // second is removed before its own turn for the same end event comes. Its log therefore stops
    // at the start of a. The third must keep its place although the list in front of it has
    // shrunk.
    first->onEnd = [&](std::string_view path) {
        if (path == "/r/a") helper.deleteDelegate(second.get());
    };
    helper.addDelegate(first);
    helper.addDelegate(second);
    helper.addDelegate(third);
    ASSERT_TRUE(helper.parse());
    EXPECT_EQ(shared, (Log{"1:S /r", "1:S /r/a", "2:S /r/a", "1:E /r/a []", "1:S /r/b", "1:E /r/b []",
                           "1:S /r/c", "3:S /r/c", "1:E /r/c []", "3:E /r/c []", "1:E /r []"}));
}

TEST(XmlParserHelper, DeliversInRegistrationOrder) {
    Log shared;
    XmlParserHelper helper("<r><a>t</a></r>");
    // The helper holds the only references to these parsers, so the expected lines also show that
    // it keeps them alive through the parse.
    helper.addDelegate(std::make_shared<RecordingParser>("", &shared, "1:"));
    helper.addDelegate(std::make_shared<RecordingParser>("/r/a", &shared, "2:"));
    helper.addDelegate(std::make_shared<RecordingParser>("", &shared, "3:"));
    ASSERT_TRUE(helper.parse());
    // The order holds for ends as well as starts; a parser that does not match is skipped without
    // moving the others.
    EXPECT_EQ(shared, (Log{"1:S /r", "3:S /r", "1:S /r/a", "2:S /r/a", "3:S /r/a", "1:E /r/a [t]",
                           "2:E /r/a [t]", "3:E /r/a [t]", "1:E /r []", "3:E /r []"}));
}

TEST(XmlParserHelper, ParserWithoutEndHandlerGetsOnlyStarts) {
    XmlParserHelper helper("<r><a>t</a></r>");
    auto parser = std::make_shared<StartOnlyParser>();
    helper.addDelegate(parser);
    ASSERT_TRUE(helper.parse());
    EXPECT_EQ(parser->paths, (std::vector<std::string>{"/r", "/r/a"}));
}

TEST(XmlParserHelper, RegistrationTiesParserAndDispatcher) {
    auto parser = std::make_shared<RecordingParser>();
    auto other = std::make_shared<RecordingParser>();
    {
        XmlParserHelper helper("<r/>");
        helper.addDelegate(parser);
        helper.addDelegate(other);
        EXPECT_EQ(parser->helper(), &helper);
        // Removal clears the parser's pointer back to the helper at once and leaves the other
        // parser registered.
        helper.deleteDelegate(parser.get());
        EXPECT_EQ(parser->helper(), nullptr);
        EXPECT_EQ(helper.delegates().size(), 1u);
        ASSERT_TRUE(helper.parse());
        EXPECT_TRUE(parser->log().empty());
        EXPECT_EQ(other->log().size(), 2u);
    }
    // The dispatcher is gone: the parser it still held no longer points at it.
    EXPECT_EQ(other->helper(), nullptr);
}

TEST(XmlParserHelper, AbortFromCallbackStopsEveryParser) {
    Log shared;
    XmlParserHelper helper(
        "<response><header/><body><services><service id=\"1\"/></services></body></response>");
    auto header = std::make_shared<RecordingParser>("/response/header", &shared, "h:");
    auto body = std::make_shared<RecordingParser>("", &shared, "b:");
    // Uses the pointer that registration sets on the parser, so addDelegate has to come before the
    // parse. The header parser is registered first and thus aborts before the body parser's turn
    // for the same event.
    header->onEnd = [&](std::string_view) { header->helper()->abortParsing(); };
    helper.addDelegate(header);
    helper.addDelegate(body);
    EXPECT_FALSE(helper.parse());
    // Tells a requested stop from a syntax error, since parse returns false for both.
    EXPECT_TRUE(helper.wasAborted());
    // The body parser has no section and so saw the starts, but nothing after
    // the header's end: not even the same end event.
    EXPECT_EQ(shared, (Log{"b:S /response", "h:S /response/header", "b:S /response/header",
                           "h:E /response/header []"}));
}

TEST(XmlParserHelper, MalformedOrTruncatedKeepsEarlierEventsAndFails) {
    // In order: a wrong end tag, missing end tags, an undeclared entity, text without any element,
    // and a second root element. In the last one the fault lies behind a complete document, so the
    // events of the whole first root have been delivered when the parse fails.
    for (const char* xml : {"<r><a>1</a><b>2</r>", "<r><a>1</a><b>2", "<r><a>1</a>&undefined;</r>", "not xml",
                            "<r><a>1</a></r><second/>"}) {
        XmlParserHelper helper(xml);
        auto recorder = std::make_shared<RecordingParser>();
        helper.addDelegate(recorder);
        EXPECT_FALSE(helper.parse()) << xml;
        EXPECT_FALSE(helper.wasAborted());
        EXPECT_FALSE(helper.errorDescription().empty());
        if (std::string(xml) != "not xml") {
            // The two starts of r and a come first, so index 2 is the end of a, which each of
            // these documents completes before it breaks.
            ASSERT_GE(recorder->log().size(), 3u) << xml;
            EXPECT_EQ(recorder->log()[2], "E /r/a [1]");
        }
    }
}

// A helper without data and one given an empty text both fail, instead of passing as an empty
// document.
TEST(XmlParserHelper, NoDataFailsAtOnce) {
    XmlParserHelper helper;
    EXPECT_FALSE(helper.parse());
    EXPECT_FALSE(XmlParserHelper::xmlParserWithData("")->parse());
    EXPECT_TRUE(XmlParserHelper::xmlParserWithData("<r/>")->parse());
}

TEST(XmlParserHelper, DocumentTypeDeclarationIsRefused) {
    for (const char* fixture : {"dtd_internal.xml", "external_entity.xml", "billion_laughs.xml"}) {
        // No event at all may come out: the declaration stands before the root element, and the
        // refusal takes effect there.
        Log log = parseAll(readFixture(fixture), false);
        EXPECT_TRUE(log.empty()) << fixture;
    }
}

TEST(XmlParserHelper, ExternalEntityIsNeverRead) {
    TempDir dir("lumora-xml");
    const auto secret = dir.path() / "secret.txt";
    // The file really exists and can be read, so a resolved reference would put its text into the
    // log.
    std::ofstream(secret) << "TOP-SECRET";
    // The same file as a plain path and as a file URI, as a resolver might accept one and not the
    // other.
    for (const std::string& reference :
         {"SYSTEM \"" + secret.string() + "\"", "SYSTEM \"file://" + secret.string() + "\""}) {
        const std::string xml =
            "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x " + reference + ">]><r>&x;</r>";
        XmlParserHelper helper(xml);
        auto recorder = std::make_shared<RecordingParser>();
        helper.addDelegate(recorder);
        EXPECT_FALSE(helper.parse());
        for (const auto& line : recorder->log()) {
            EXPECT_EQ(line.find("TOP-SECRET"), std::string::npos);
        }
        EXPECT_TRUE(recorder->log().empty());
    }
}

TEST(XmlParserHelper, BillionLaughsIsRefusedQuickly) {
    // Taken before the fixture is read, so loading the file counts towards the limit as well.
    const auto started = std::chrono::steady_clock::now();
    XmlParserHelper helper(readFixture("billion_laughs.xml"));
    EXPECT_FALSE(helper.parse());
    // The message shows that the declaration itself was refused, and not that some limit was hit
    // later while entities were being expanded.
    EXPECT_NE(helper.errorDescription().find("document type"), std::string::npos)
        << helper.errorDescription();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
}

TEST(XmlParserHelper, NestingDepthIsBounded) {
    auto nested = [](std::size_t depth) {
        std::string xml;
        for (std::size_t i = 0; i < depth; ++i) xml += "<e>";
        for (std::size_t i = 0; i < depth; ++i) xml += "</e>";
        return xml;
    };
    // The limit itself is still allowed; one level more is refused, with a message that names the
    // nesting.
    EXPECT_TRUE(XmlParserHelper(nested(XmlParserHelper::kMaxDepth)).parse());
    XmlParserHelper deep(nested(XmlParserHelper::kMaxDepth + 1));
    EXPECT_FALSE(deep.parse());
    EXPECT_NE(deep.errorDescription().find("nested"), std::string::npos);
}

// Names longer than the path has held so far: the path grows and keeps what
// it held, and is cut back to the parent at each end.
TEST(XmlParserHelper, LongNamesAreWholeInThePath) {
    const std::string outer(300, 'o');
    const std::string inner(5000, 'i');
    // The short c after the very long inner element is the check on cutting back: leftovers of the
    // inner name would show up in its path.
    const Log log = parseAll("<r><" + outer + "><" + inner + ">t</" + inner + "><c/></" + outer + "></r>");
    const std::string outerPath = "/r/" + outer;
    EXPECT_EQ(log, (Log{"S /r", "S " + outerPath, "S " + outerPath + "/" + inner,
                        "E " + outerPath + "/" + inner + " [t]", "S " + outerPath + "/c",
                        "E " + outerPath + "/c []", "E " + outerPath + " []", "E /r []"}));
}

TEST(XmlParserHelper, TextSpanningInputChunksIsCollectedWhole) {
    // More than three full chunks, so the text cannot arrive in one piece, and the odd 17 keeps
    // its end off a chunk border.
    const std::string big(3 * XmlParserHelper::kChunkSize + 17, 'z');
    XmlParserHelper helper("<r><t>" + big + "</t></r>");
    std::string seen;
    auto recorder = std::make_shared<RecordingParser>();
    recorder->onEnd = [&](std::string_view path) {
        // The recorder logs a line before it calls back, so the last line is the one for this very
        // event.
        if (path == "/r/t") seen = recorder->log().back();
    };
    helper.addDelegate(recorder);
    ASSERT_TRUE(helper.parse());
    EXPECT_EQ(seen, "E /r/t [" + big + "]");
}

TEST(XmlParserHelper, NestedParseInsideCallbackCompletesFirst) {
    Log shared;
    XmlParserHelper outer("<outer><a/><b/></outer>");
    auto outerRecorder = std::make_shared<RecordingParser>("", &shared, "o:");
    outerRecorder->onStart = [&](std::string_view path) {
        // The inner parse runs once, at the start of a, and not for the other elements.
        if (path != "/outer/a") return;
        XmlParserHelper inner("<inner><x>1</x></inner>");
        inner.addDelegate(std::make_shared<RecordingParser>("", &shared, "i:"));
        // Runs to its end while the outer parse is still inside a callback on the same thread, so
        // the two must not share reading state.
        EXPECT_TRUE(inner.parse());
        // The inner document had paths of its own; the outer path must be as it was before.
        EXPECT_EQ(outer.xmlPath(), "/outer/a");
    };
    outer.addDelegate(outerRecorder);
    ASSERT_TRUE(outer.parse());
    EXPECT_EQ(shared,
              (Log{"o:S /outer", "o:S /outer/a", "i:S /inner", "i:S /inner/x", "i:E /inner/x [1]",
                   "i:E /inner []", "o:E /outer/a []", "o:S /outer/b", "o:E /outer/b []", "o:E /outer []"}));
    // The path is cut back at each end, so nothing is left of it after the root element closes.
    EXPECT_EQ(outer.xmlPath(), "");
}

// A thread reads one reply after another with the same expat parser: each
// reply, whatever the one before left behind (a refusal, an abort, a handler
// that threw, a Latin-1 declaration, an unfinished document), is read as if
// it were the first, and the refusals hold for every one.
TEST(XmlParserHelper, OneReplyLeavesNothingForTheNext) {
    struct Step {
        const char* xml;
        bool ok;
        Log expected;
        // Path at whose start the handler throws; null for none. The exception passes through
        // parse to the caller.
        const char* throwAt = nullptr;
        // Path at whose start the handler aborts; null for none.
        const char* abortAt = nullptr;
    };
    // The order matters, as each step is also a check on the one before it. The UTF-8 document
    // follows the Latin-1 one: with the old encoding still in force its bytes C3 A9 would come out
    // as C3 83 C2 A9. The plain document near the end follows the abort and the throw.
    const std::vector<Step> steps = {
        {"<r><a>1</a></r>", true, {"S /r", "S /r/a", "E /r/a [1]", "E /r []"}},
        {"<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", false, {}},
        {"<r><a>1</a></r>", true, {"S /r", "S /r/a", "E /r/a [1]", "E /r []"}},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xE9</r>", true, {"S /r", "E /r [\xC3\xA9]"}},
        {"<r>\xC3\xA9</r>", true, {"S /r", "E /r [\xC3\xA9]"}},
        {"<r><a>1</a><b>", false, {"S /r", "S /r/a", "E /r/a [1]", "S /r/b"}},
        {"<q><stop/><after/></q>", false, {"S /q", "S /q/stop"}, nullptr, "/q/stop"},
        {"<q><boom/><after/></q>", false, {"S /q", "S /q/boom"}, "/q/boom"},
        {"<r><a x=\"1\">t</a></r>", true, {"S /r", "S /r/a x=1", "E /r/a [t]", "E /r []"}},
        {"<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"/etc/passwd\"><r/>", false, {}},
    };
    // The second round makes the first document follow the last one, a refusal.
    for (int round = 0; round < 2; ++round) {
        for (const auto& step : steps) {
            XmlParserHelper helper(step.xml);
            auto recorder = std::make_shared<RecordingParser>();
            recorder->onStart = [&](std::string_view path) {
                // The recorder has logged the start already, so the expected log ends with the
                // element that threw or aborted.
                if (step.throwAt != nullptr && path == step.throwAt)
                    throw std::runtime_error("handler failed");
                if (step.abortAt != nullptr && path == step.abortAt) recorder->helper()->abortParsing();
            };
            helper.addDelegate(recorder);
            // Stays false when parse throws, which fits the false in that step.
            bool ok = false;
            if (step.throwAt != nullptr) {
                EXPECT_THROW(helper.parse(), std::runtime_error) << step.xml;
            } else {
                ok = helper.parse();
            }
            EXPECT_EQ(ok, step.ok) << step.xml << ": " << helper.errorDescription();
            // A handler that throws does not count as an abort; only a call to abortParsing does.
            EXPECT_EQ(helper.wasAborted(), step.abortAt != nullptr) << step.xml;
            EXPECT_EQ(recorder->log(), step.expected) << step.xml;
        }
    }
}

// Each thread has its own parser: replies read at the same time on several
// threads do not mix.
TEST(XmlParserHelper, ThreadsReadRepliesAtTheSameTime) {
    constexpr int kThreads = 4;
    constexpr int kReplies = 50;
    // One slot per thread, so no lock is needed; the slots are read after the threads have been
    // joined.
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The loop variable is copied because it changes while the thread runs; failures is shared
        // by reference and outlives the threads.
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < kReplies; ++i) {
                // Different for each reply, such as "2-17", so text that strayed in from another
                // thread would show in the comparison.
                const std::string id = std::to_string(t) + "-" + std::to_string(i);
                XmlParserHelper helper("<r><v>" + id + "</v></r>");
                auto recorder = std::make_shared<RecordingParser>();
                helper.addDelegate(recorder);
                // Counted here and checked on the main thread, which keeps gtest assertions out of
                // the workers.
                if (!helper.parse() ||
                    recorder->log() != Log{"S /r", "S /r/v", "E /r/v [" + id + "]", "E /r []"})
                    ++failures[static_cast<std::size_t>(t)];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
}

TEST(XmlParserHelper, ParsesAgainFromAFreshState) {
    XmlParserHelper helper("<r><a>1</a></r>");
    auto recorder = std::make_shared<RecordingParser>();
    helper.addDelegate(recorder);
    ASSERT_TRUE(helper.parse());
    // The same helper reads its data again from the beginning, with the parser still registered.
    ASSERT_TRUE(helper.parse());
    EXPECT_EQ(recorder->log().size(), 8u);
    // Each run gives four events, so index 4 opens the second one; a path left over from the first
    // run would show here.
    EXPECT_EQ(recorder->log()[4], "S /r");
}

}  // namespace
}  // namespace lumora::test
