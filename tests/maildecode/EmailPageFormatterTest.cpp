/*
 * Checks how address lists, a subject, a date, a body and a charset name become the HTML page of a
 * message. The header page takes shortened address lists and a body that is already markup, while
 * plain text takes another road: it is escaped and closed by one of two endings. Resource folder
 * and time zone are static settings, so they are set before formatting and cleared afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Email/Decoding/EmailPageFormatter.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/MainBundle.h"

namespace {

using lumora::EmailPageFormatter;

class EmailPageFormatterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The setting belongs to the bundle, not to this object, so it would outlast the test if
        // TearDown did not clear it with nullopt.
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
    }
    void TearDown() override { platform::MainBundle::setResourcesFolder(std::nullopt); }
};

TEST_F(EmailPageFormatterTest, ShortensAddressLists) {
    struct Case {
        std::optional<std::string> list;
        std::string expected;
    };
    // The list is split at semicolons, each piece gives its name or else its bracketed address,
    // and the results are joined with "; ". A piece keeps its leading space when it has no
    // bracket, hence two spaces before bob. Empty pieces are dropped, but spaces before a bracket
    // count as a name and shorten to "".
    const std::vector<Case> cases = {
        {std::nullopt, ""},
        {"\"Ann Example\" <ann@example.org>", "Ann Example"},
        {"<ann@example.org>", "ann@example.org"},
        {"\"Ann\" <ann@example.org>;<bob@example.org>", "Ann; bob@example.org"},
        {"ann@example.org; bob@example.org", "ann@example.org;  bob@example.org"},
        {"  <x@y>", ""},
        {"<x@y><z>", "x@y"},
        {";;Ann <a@b>", "Ann"},
        {"Ann <a@b>;  <c@d>", "Ann; "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EmailPageFormatter::simplifiedEmailAddress(c.list), c.expected)
            << c.list.value_or("(none)");
    }
}

TEST_F(EmailPageFormatterTest, FillsTheEightPlacesOfTheHeaderPage) {
    platform::ScopedCurrentLocale locale("en_US");
    platform::DateFormatter::setCurrentTimeZoneIdentifier("UTC");
    // 1796119200 is 20788 days and 36000 seconds after the epoch: 10:00 UTC on December 1, 2026.
    const auto date = std::chrono::system_clock::time_point(std::chrono::seconds(1796119200));
    const std::string page = EmailPageFormatter::formatHTMLMessageWithFromToSubjectDateBodyCharset(
        "\"Ann\" <ann@example.org>", "<bob@example.org>", "A <tag> & more", date, "<p>Body <b>markup</b></p>",
        "ISO-8859-1");
    const std::string dateText = platform::DateFormatter::stringFromDate(
        date, platform::DateFormatter::Style::Full, platform::DateFormatter::Style::Full,
        platform::Locale("en_US"));
    platform::DateFormatter::setCurrentTimeZoneIdentifier(std::nullopt);
    EXPECT_NE(page.find("charset=ISO-8859-1\""), std::string::npos);
    EXPECT_NE(page.find("<th>From:</th><td>Ann</td>"), std::string::npos);
    EXPECT_NE(page.find("<th>To:</th><td>bob@example.org</td>"), std::string::npos);
    // In the subject only the angle brackets are escaped; the ampersand passes through as it came.
    EXPECT_NE(page.find("A &lt;tag&gt; & more"), std::string::npos);
    // The full description, its spaces plain ones (a legacy charset can
    // write them).
    EXPECT_NE(page.find("Tuesday, December 1, 2026"), std::string::npos);
    EXPECT_NE(page.find("10:00:00 AM"), std::string::npos);
    EXPECT_NE(page.find("<p>Body <b>markup</b></p>"), std::string::npos);

    // Every value missing: all eight places still filled (with "").
    const std::string empty = EmailPageFormatter::formatHTMLMessageWithFromToSubjectDateBodyCharset(
        std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(empty.find("%@"), std::string::npos);
    EXPECT_NE(empty.find("<th>From:</th><td></td>"), std::string::npos);
    EXPECT_NE(empty.find("charset=UTF-8\""), std::string::npos);

    // Names in the address lists are text: neither a tag nor a stray bracket
    // in one becomes markup.
    const std::string hostile = EmailPageFormatter::formatHTMLMessageWithFromToSubjectDateBodyCharset(
        "\"Ann > Bob\" <evil@example.org>", "x<script>alert(1)</script>", "S", std::nullopt, "B", "UTF-8");
    EXPECT_NE(hostile.find("<td>Ann &gt; Bob</td>"), std::string::npos);
    EXPECT_EQ(hostile.find("<script"), std::string::npos);
    // Escaping alone would leave these words visible in the page, so this shows that shortening
    // drops what follows the name.
    EXPECT_EQ(hostile.find("alert(1)"), std::string::npos);
}

TEST_F(EmailPageFormatterTest, PlainTextPagesEscapeTheTextAndDeclareOnlyCharsetNames) {
    const std::string page = EmailPageFormatter::plainTextPage("iso-8859-1", "a < b & c > d\n<script>",
                                                               EmailPageFormatter::kPlainTextClosing);
    EXPECT_NE(page.find("charset=iso-8859-1\""), std::string::npos);
    EXPECT_EQ(page.find("#CHARSET#"), std::string::npos);
    EXPECT_NE(page.find("<pre"), std::string::npos);
    // Unlike the subject, plain text has its ampersands escaped too. Matching the end also proves
    // that nothing comes between text and closing.
    EXPECT_TRUE(page.ends_with("a &lt; b &amp; c &gt; d\n&lt;script&gt;</pre>\n</body>\n</html>"));
    EXPECT_TRUE(
        EmailPageFormatter::plainTextPage("UTF-8", "x", EmailPageFormatter::kPlainTextClosingSinglePart)
            .ends_with("x</pre></p>\n</body>\n</html>"));

    struct Case {
        std::optional<std::string> charset;
        std::string declared;
    };
    // A name with a character that does not belong in one is replaced whole, not cut:
    // "utf-8;format=flowed" gives the capital "UTF-8", not its own first part.
    const std::vector<Case> cases = {
        {"UTF-8", "UTF-8"},
        {"iso-8859-1", "iso-8859-1"},
        {"x-mac-roman", "x-mac-roman"},
        {std::nullopt, "UTF-8"},
        {"", "UTF-8"},
        {"utf-8;format=flowed", "UTF-8"},
        {"x\"><script>", "UTF-8"},
        {"utf 8", "UTF-8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EmailPageFormatter::pageCharsetName(c.charset), c.declared) << c.charset.value_or("(none)");
    }
}

TEST_F(EmailPageFormatterTest, EscapingTouchesOnlyAngleBrackets) {
    // The entity already in the input stays "&amp;", so it is not escaped twice, and the quotes
    // stay as they are.
    EXPECT_EQ(EmailPageFormatter::escapeHTMLEntities("<a href=\"x\">&amp;</a>"),
              "&lt;a href=\"x\"&gt;&amp;&lt;/a&gt;");
    EXPECT_EQ(EmailPageFormatter::stripHTMLTag("<b>kept</b>"), "<b>kept</b>");
}

}  // namespace
