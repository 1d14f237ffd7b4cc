// Header parameters as mail programs write them (quotes, case, comments,
// further parameters, RFC 2231's extended and continued forms), and the
// names a part is shown and saved under.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Email/Model/AttachmentNames.h"
#include "Platform/Mail/MimeParameters.h"

namespace {

using platform::mail::mimeParameter;

TEST(MimeParametersTest, ACharsetIsReadAsAParameter) {
    struct Case {
        std::string value;
        std::optional<std::string> charset;
    };
    // The value comes back in the case it was written in, without quotes and with backslash
    // escapes resolved. A charset inside a parenthesized comment is passed over, the name must
    // match in full, so xcharset does not count, and a quote that never closes gives no value
    // instead of the rest of the line.
    const std::vector<Case> cases = {
        {"text/plain; charset=UTF-8; format=flowed", "UTF-8"},
        {"text/plain; format=flowed; charset=\"utf-8\"; delsp=yes", "utf-8"},
        {"text/plain; CHARSET=ISO-8859-1", "ISO-8859-1"},
        {"text/plain;\r\n\tcharset=us-ascii", "us-ascii"},
        {"text/plain; charset = \"windows-1252\" (Western)", "windows-1252"},
        {"text/plain (a; charset=x) ; charset=koi8-r", "koi8-r"},
        {"text/html; charset=\"utf\\-8\"", "utf-8"},
        {"text/plain; xcharset=utf-8", std::nullopt},
        {"text/plain", std::nullopt},
        {"text/plain; charset=\"unterminated", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(mimeParameter(c.value, "charset"), c.charset) << c.value;
}

TEST(MimeParametersTest, NamesGivenThroughRfc2231) {
    struct Case {
        std::string value;
        std::optional<std::string> name;
    };
    // An extended value reads charset'language'text with percent escapes. In the three-piece name
    // the charset stands in piece 0 alone and also serves piece 1; a star at the end of a piece's
    // name marks it as escaped, and piece 2 has none, so it is taken literally. An escape that is
    // not hex, such as %zz, stays as written.
    const std::vector<Case> cases = {
        {"attachment; filename=\"plain.pdf\"", "plain.pdf"},
        {"attachment; filename*=utf-8''Pr%C3%BCfbericht%20M%C3%A4rz.pdf", "Prüfbericht März.pdf"},
        {"attachment; filename*=UTF-8'de'%E2%82%AC.txt", "€.txt"},
        {"attachment; filename*=iso-8859-1''caf%E9.txt", "café.txt"},
        {"attachment;\r\n filename*0*=UTF-8''Gesch%C3%A4fts;\r\n filename*1*=jahr%20;\r\n "
         "filename*2=\"2026.pdf\"",
         "Geschäftsjahr 2026.pdf"},
        // Out of order as received; the extended form wins over the plain.
        {"attachment; filename*1=\"b.gif\"; filename*0=\"a-\"; filename=\"fallback.gif\"", "a-b.gif"},
        {"attachment; filename=\"fallback.gif\"; filename*=utf-8''real.gif", "real.gif"},
        // A gap ends the name; bytes that are not valid in the set still read as text.
        {"attachment; filename*0=\"a\"; filename*2=\"c\"", "a"},
        {"attachment; filename*=utf-8''%FF.txt", "ÿ.txt"},
        {"attachment; filename*=utf-8''bad%zzescape", "bad%zzescape"},
        {"attachment; size=12", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(mimeParameter(c.value, "filename"), c.name) << c.value;
}

TEST(AttachmentNamesTest, OneSafeFileNameAndARowOfOneLine) {
    struct Case {
        std::string name;
        std::string row;
        std::string file;
    };
    // Both results lose control characters and line separators, but the row keeps the folders
    // while the file name keeps just what follows the last slash or backslash. If nothing usable
    // is left, as with "dir\" or "..", the fallback name is used. The name with a NUL needs its
    // length, 12, because the literal alone would end at the NUL.
    const std::vector<Case> cases = {
        {"Report.pdf", "Report.pdf", "Report.pdf"},
        {"..\\..\\x.txt", "..\\..\\x.txt", "x.txt"},
        {"../../etc/passwd", "../../etc/passwd", "passwd"},
        {"two\nlines.dat", "twolines.dat", "twolines.dat"},
        {std::string("nul\0byte.txt", 12), "nulbyte.txt", "nulbyte.txt"},
        {"c1\xC2\x85line\xE2\x80\xA8sep.txt", "c1linesep.txt", "c1linesep.txt"},
        {"caf\xE9.txt", "café.txt", "café.txt"},
        {"dir\\", "dir\\", "content.dat"},
        {"\r\n", "", "content.dat"},
        {"..", "..", "content.dat"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lumora::mail::attachmentRowText(c.name), c.row) << c.name;
        EXPECT_EQ(lumora::mail::attachmentFileName(c.name, "content.dat"), c.file) << c.name;
    }
    // The name has 304 bytes and is cut to 255. The cut is taken before the extension, so ".pdf"
    // survives and 251 bytes remain for the rest.
    const std::string longName = std::string(300, 'n') + ".pdf";
    const std::string cut = lumora::mail::attachmentFileName(longName, "content.dat");
    EXPECT_EQ(cut.size(), 255u);
    EXPECT_TRUE(cut.ends_with(".pdf"));
}

}  // namespace
