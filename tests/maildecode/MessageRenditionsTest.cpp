/*
 * Checks how a decoded mail is turned into a list of selectable rows and into a single MHT
 * document. printablePartRows picks one part as the message body and gives named parts rows behind
 * it, mht joins the body text with the parts it refers to by cid, and safeMediaType decides which
 * type may stand in a header. The tests are tables of cases that call these static functions
 * directly, so no message is parsed and no state passes from one test to another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Email/Decoding/MessageRenditions.h"

namespace {

using lumora::DecodedPartRow;
using lumora::MessageRenditions;
using lumora::MhtPart;
using lumora::PrintablePartEntry;

// The name is copied, not moved, because the fourth field reads it again: braced initializers run
// left to right. The "shown " prefix makes the display name differ from the file name, so a test
// can tell which of the two became a title.
PrintablePartEntry entry(std::optional<std::string> partID, std::string mode,
                         std::optional<std::string> fileName) {
    return {std::move(partID), std::move(mode), fileName,
            fileName ? std::optional<std::string>("shown " + *fileName) : std::nullopt};
}

// The body row points at an alternative if there is one, the last winning, and otherwise at the
// first mixed part without a name. In the table {} means no name and "" means a name that is
// present but empty, and the two differ: a mixed part with {} can become the body, while one with
// "" gives nothing.
TEST(MessageRenditionsTest, PrintablePartsList) {
    struct Case {
        std::string name;
        std::vector<PrintablePartEntry> parts;
        // An index into parts, not a partID: 1 stands for the second entry, whose ID is "2".
        std::optional<std::size_t> bodyPart;
        std::vector<std::size_t> rows;  // parts with a row of their own, in order
    };
    const std::vector<Case> cases = {
        {"no parts", {}, std::nullopt, {}},
        {"later alternative wins", {entry("1", "alternative", {}), entry("2", "alternative", {})}, 1, {}},
        {"mixed without name, then alternative",
         {entry("1", "mixed", {}), entry("2", "alternative", {})},
         1,
         {}},
        {"alternative, then mixed without name",
         {entry("1", "alternative", {}), entry("2", "mixed", {})},
         0,
         {}},
        {"two mixed without names: the first", {entry("1", "mixed", {}), entry("2", "mixed", {})}, 0, {}},
        {"mixed with an empty name: nothing", {entry("1", "mixed", "")}, std::nullopt, {}},
        {"named mixed and related get rows",
         {entry("1", "mixed", "a.pdf"), entry("2", "related", "b.png")},
         std::nullopt,
         {0, 1}},
        {"related without a name: nothing",
         {entry("1", "related", {}), entry("2", "related", "")},
         std::nullopt,
         {}},
        {"no partID: skipped", {entry({}, "alternative", {}), entry({}, "mixed", "a.pdf")}, std::nullopt, {}},
        {"an empty partID counts", {entry("", "related", "a.pdf")}, std::nullopt, {0}},
        {"other modes add nothing", {entry("1", "signed", "a.pdf")}, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<DecodedPartRow> rows =
            MessageRenditions::printablePartRows(c.parts, "Message Body");
        // The extra row is the body row, expected even when there are no parts. A wrong count must
        // end the test here, since the loop below indexes up to the expected size.
        ASSERT_EQ(rows.size(), c.rows.size() + 1);
        EXPECT_EQ(rows[0].title, "Message Body");
        EXPECT_EQ(rows[0].part, c.bodyPart);
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(rows[i + 1].part, c.rows[i]);
            // Dereferencing the name requires that the indexes in a case's rows point at named
            // parts.
            EXPECT_EQ(rows[i + 1].title, "shown " + *c.parts[c.rows[i]].fileName);
        }
        for (const auto& row : rows) {
            EXPECT_TRUE(row.selected);
        }
    }
}

TEST(MessageRenditionsTest, MhtDocument) {
    // These four bytes encode to iVBORw== in the expected text. The parts hold pointers to png and
    // gif, so both must outlive the cases.
    const platform::Data png = {0x89, 'P', 'N', 'G'};
    const platform::Data gif = {'G', 'I', 'F'};
    const std::string boundary = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    // Stops inside the open quote of charset, so each expected document supplies the charset and
    // the closing quote itself.
    const std::string head = "Mime-Version: 1.0\nContent-Type: multipart/related; boundary=\"" + boundary +
                             "\"; type=\"text/html\"; charset=\"";
    struct Case {
        std::string name;
        std::optional<std::string> text;
        std::optional<std::string> charset;
        std::vector<MhtPart> parts;
        std::optional<std::string> expected;
    };
    const std::string body = "<img src=\"cid:a\"><img src=\"cid:c\">";
    // In the third case, b is dropped because the body never mentions it, the second a because it
    // is mixed, and the last c because it has no data. The kept c carries the text "given" as it
    // stands instead of the encoded gif bytes. In the fourth, a charset with a line break gives
    // way to UTF-8, and parts with an empty ID or a carriage return in it are left out although
    // the body mentions them.
    const std::vector<Case> cases = {
        {"no body text: nothing", std::nullopt, "UTF-8", {}, std::nullopt},
        {"no references",
         "<p>x</p>",
         "iso-8859-1",
         {{"related", "a", "image/png", &png, ""}},
         head + "iso-8859-1\"\n\n--" + boundary +
             "\nContent-Type: text/html; charset=\"iso-8859-1\"\n\n<p>x</p>\n\n--" + boundary + "--\n"},
        {"referenced related parts with data, encoded or given",
         body,
         std::nullopt,
         {{"related", "a", "image/png", &png, ""},
          {"related", "b", "image/png", &png, ""},
          {"related", "c", "IMAGE/GIF", &gif, "given"},
          {"mixed", "a", "image/png", &png, ""},
          {"related", "c", "image/gif", nullptr, ""}},
         head + "UTF-8\"\n\n--" + boundary + "\nContent-Type: text/html; charset=\"UTF-8\"\n\n" + body +
             "\n\n--" + boundary +
             "\nContent-ID: a\nContent-Type: image/png\nContent-Transfer-Encoding: base64\n\niVBORw==\n\n--" +
             boundary +
             "\nContent-ID: c\nContent-Type: image/gif\nContent-Transfer-Encoding: base64\n\ngiven\n\n--" +
             boundary + "--\n"},
        {"nothing from outside breaks a header line",
         "cid:a\ncid:\ncid:x\ry",
         "utf-8\r\nX-Evil: 1",
         {{"related", "a", "image/png\r\nX-Evil: 1", &png, ""},
          {"related", "", "image/png", &png, ""},
          {"related", "x\ry", "image/png", &png, ""}},
         head + "UTF-8\"\n\n--" + boundary +
             "\nContent-Type: text/html; charset=\"UTF-8\"\n\ncid:a\ncid:\ncid:x\ry\n\n--" + boundary +
             "\nContent-ID: a\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n"
             "iVBORw==\n\n--" +
             boundary + "--\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageRenditions::mht(c.text, c.charset, c.parts, boundary), c.expected) << c.name;
    }
}

// A type is kept, in lower case, when it is one non-empty name, a slash and another. Anything else
// is replaced as a whole, not trimmed: "image/png;base64,AAAA" does not become "image/png".
TEST(MessageRenditionsTest, SafeMediaTypes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"image/png", "image/png"},
        {"Image/SVG+XML", "image/svg+xml"},
        {"application/vnd.ms-excel", "application/vnd.ms-excel"},
        {"", "application/octet-stream"},
        {"image", "application/octet-stream"},
        {"/png", "application/octet-stream"},
        {"image/", "application/octet-stream"},
        {"image/png\";x=\"", "application/octet-stream"},
        {"image/png;base64,AAAA", "application/octet-stream"},
        {"text/html\r\nX: y", "application/octet-stream"},
        {"a/b/c", "application/octet-stream"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(MessageRenditions::safeMediaType(input), expected) << input;
    }
}

}  // namespace
