/*
 * Checks the way from MIME text to decoded parts. A MimeDecoder is given a message from a file or
 * a string, decode() parses it, and the getters then read parts by an index that starts at zero. A
 * multipart part is opened through decoderForPart, which returns another decoder one level down.
 * Bad sources, indexes, limits and output paths are expected to raise MimeError. The encoded-word
 * and charset tests need no decoder and check the conversion to and from UTF-8 on plain strings.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Mail/MimeCharset.h"
#include "Platform/Mail/MimeDecoder.h"
#include "Platform/Mail/MimeEncodedWords.h"
#include "tests/support/TempDir.h"

namespace {

using platform::MimeCharset;
using platform::MimeDecoder;
using platform::MimeEncodedWords;

const std::filesystem::path kDecoderFixtures(LUMORA_MAIL_FIXTURES);

// A missing disposition or content ID is reported as an empty string, but a missing file name as
// no value. Content IDs keep their angle brackets, which matters when they are compared with a cid
// reference that has none.
struct PartExpectation {
    std::string contentType;
    std::string disposition;
    std::optional<std::string> fileName;
    std::string contentId;
};

struct MessageShape {
    std::string fixture;
    std::vector<PartExpectation> parts;
};

// Each fixture's top-level parts as the decoder reports them.
TEST(MimeDecoderTest, ReportsTheTopLevelPartsOfEachFixture) {
    // A message that is not multipart counts as one part, and a nested alternative counts as one
    // part too, without its children. File names arrive decoded to UTF-8 but otherwise as sent:
    // "../../notes.txt" keeps its folders, so code that saves a part must reduce the name first.
    const std::vector<MessageShape> shapes = {
        {"decode-plain.eml", {{"text/plain", "", std::nullopt, ""}}},
        {"decode-latin1.eml", {{"text/html", "", std::nullopt, ""}}},
        {"decode-html-two-cid.eml",
         {{"text/html", "", std::nullopt, ""},
          {"image/png", "inline", "one.png", "<img1@example.org>"},
          {"image/jpeg", "", std::nullopt, "<img2@example.org>"}}},
        {"decode-alternative-pdf.eml",
         {{"multipart/alternative", "", std::nullopt, ""},
          {"application/pdf", "attachment", "R\xC3\xA9sum\xC3\xA9 2026.pdf", ""}}},
        {"decode-text-attachment.eml",
         {{"text/plain", "", std::nullopt, ""}, {"text/plain", "attachment", "../../notes.txt", ""}}},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.fixture);
        MimeDecoder decoder;
        decoder.setMessageFile(kDecoderFixtures / shape.fixture);
        decoder.decode();
        // Ends the test on a wrong count, because the getters below would raise for an index past
        // the end.
        ASSERT_EQ(decoder.partCount(), shape.parts.size());
        for (std::size_t i = 0; i < shape.parts.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(decoder.partContentType(i), shape.parts[i].contentType);
            EXPECT_EQ(decoder.partContentDisposition(i), shape.parts[i].disposition);
            EXPECT_EQ(decoder.partFilename(i), shape.parts[i].fileName);
            EXPECT_EQ(decoder.partContentId(i), shape.parts[i].contentId);
        }
    }
}

TEST(MimeDecoderTest, DecodesTextInItsCharsetAndBytesFromTheirTransferEncoding) {
    MimeDecoder latin1;
    latin1.setMessageFile(kDecoderFixtures / "decode-latin1.eml");
    latin1.decode();
    // The result is UTF-8 although the fixture is Latin-1, so é is the two bytes C3 A9. The
    // literal is split before the last e because a hex escape takes in every hex digit that
    // follows, and e is one.
    EXPECT_NE(latin1.partDecodedString(0).find("Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                                               "e"),
              std::string::npos);
    // The headers still name the charset the message was sent in, so they do not describe the
    // decoded string.
    EXPECT_NE(latin1.partHeaders(0).find("charset=\"ISO-8859-1\""), std::string::npos);

    MimeDecoder related;
    related.setMessageFile(kDecoderFixtures / "decode-html-two-cid.eml");
    related.decode();
    // Quoted-printable soft line breaks are joined.
    EXPECT_NE(related.partDecodedString(0).find("<img src=\"cid:img2@example.org\">"), std::string::npos);
    const platform::Data png = related.partDecodedData(1);
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(png[0], 0x89);
    EXPECT_EQ(platform::viewOfData(png).substr(1, 3), "PNG");
    // The size is that of the decoded bytes, not of the longer encoded text in the message.
    EXPECT_EQ(related.partSize(1), png.size());

    // Streamed into a file: the same bytes.
    lumora::test::TempDir dir("mimedecoder");
    const auto file = dir.path() / "one.png";
    EXPECT_EQ(related.writePartDecoded(1, file), png.size());
    EXPECT_EQ(lumora::test::readFile(file), std::string(platform::viewOfData(png)));
}

TEST(MimeDecoderTest, MessageTextWithSeparateHeadersAndNestedDecoders) {
    MimeDecoder decoder;
    decoder.setMessageHeaders("Content-Type: multipart/alternative; boundary=\"in\"");
    // With the headers set separately, this text starts directly at the first delimiter. The line
    // break before a delimiter belongs to the delimiter, so the first part reads "plain" with no
    // newline at its end.
    decoder.setMessage(
        "--in\nContent-Type: text/plain\n\nplain\n--in\nContent-Type: text/html\n\n<p>html</p>\n--in--\n");
    decoder.decode();
    ASSERT_EQ(decoder.partCount(), 2u);
    EXPECT_EQ(decoder.partContentType(1), "text/html");
    EXPECT_EQ(decoder.partDecodedString(0), "plain");

    MimeDecoder mixed;
    mixed.setMessageFile(kDecoderFixtures / "decode-alternative-pdf.eml");
    mixed.decode();
    ASSERT_TRUE(mixed.partIsMultipart(0));
    EXPECT_FALSE(mixed.partIsMultipart(1));
    // The nested decoder comes back already parsed, so its parts are read without a call to
    // decode().
    auto nested = mixed.decoderForPart(0);
    EXPECT_EQ(nested->depth(), 1);
    ASSERT_EQ(nested->partCount(), 2u);
    EXPECT_EQ(nested->partContentType(0), "text/plain");
    EXPECT_EQ(nested->partContentType(1), "text/html");
    // A part that is not multipart has nothing to open, and asking for its decoder raises instead
    // of returning null.
    EXPECT_THROW((void)mixed.decoderForPart(1), platform::MimeError);
}

TEST(MimeDecoderTest, NestingStopsAtTheCap) {
    // A multipart inside a multipart, one level deeper than allowed.
    const int levels = MimeDecoder::kMaxNestingDepth + 2;
    std::string body;
    for (int level = 0; level < levels; ++level) {
        body += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(level) + "\"\n\n--b" +
                std::to_string(level) + "\n";
    }
    body += "Content-Type: text/plain\n\ndeep\n";
    // Containers close in reverse order, the innermost first.
    for (int level = levels - 1; level >= 0; --level) {
        body += "--b" + std::to_string(level) + "--\n";
    }
    MimeDecoder decoder;
    decoder.setMessage(body);
    decoder.decode();
    std::unique_ptr<MimeDecoder> current;
    const MimeDecoder* at = &decoder;
    int depth = 0;
    while (at->partCount() == 1 && at->partIsMultipart(0) && depth < MimeDecoder::kMaxNestingDepth) {
        // The call finishes before the assignment frees the old decoder, so at is still valid
        // while it is used here. It then dangles until the next line moves it on. This works
        // because a child decoder does not need its parent once it is returned.
        current = at->decoderForPart(0);
        at = current.get();
        ++depth;
    }
    EXPECT_EQ(depth, MimeDecoder::kMaxNestingDepth);
    // Makes sure the refusal below comes from the cap, since a part that is not multipart would
    // raise the same error.
    ASSERT_TRUE(at->partIsMultipart(0));
    EXPECT_THROW((void)at->decoderForPart(0), platform::MimeError);
}

// Very many containers are refused before parsing, from a file as from a
// text; the word counts in any case and across the reader's chunks.
TEST(MimeDecoderTest, RefusesMessagesWithTooManyMultiparts) {
    // The outer container counts as one, so the loop starts at 1 and adds the rest. The long
    // filler stands before the first delimiter and therefore adds no part: n containers give n - 1
    // top-level parts.
    auto messageWith = [](std::size_t containers) {
        std::string text = "Content-Type: MultiPart/mixed; boundary=\"top\"\n\n";
        // Past the reader's first 64 KiB chunk, so the count crosses chunks.
        text += std::string(70 * 1024, 'x') + "\n";
        for (std::size_t i = 1; i < containers; ++i) {
            text += "--top\nContent-Type: multipart/alternative; boundary=\"n\"\n\n--n--\n";
        }
        return text + "--top--\n";
    };
    lumora::test::TempDir dir("mimedecoder");
    for (const auto& [containers, accepted] :
         std::vector<std::pair<std::size_t, bool>>{{MimeDecoder::kMaxMultipartContainers, true},
                                                   {MimeDecoder::kMaxMultipartContainers + 1, false}}) {
        SCOPED_TRACE(containers);
        const std::string text = messageWith(containers);
        const auto file = dir.path() / "body.dat";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the decoder opens it. The second round overwrites the first one's file.
        std::ofstream(file, std::ios::binary) << text;
        MimeDecoder fromText;
        fromText.setMessage(text);
        MimeDecoder fromFile;
        fromFile.setMessageFile(file);
        if (accepted) {
            EXPECT_NO_THROW(fromText.decode());
            EXPECT_NO_THROW(fromFile.decode());
            EXPECT_EQ(fromFile.partCount(), containers - 1);
        } else {
            EXPECT_THROW(fromText.decode(), platform::MimeError);
            EXPECT_THROW(fromFile.decode(), platform::MimeError);
        }
    }
}

TEST(MimeDecoderTest, FailuresAreRaisedWithATextAndResetForgetsTheMessage) {
    MimeDecoder decoder;
    EXPECT_THROW(decoder.decode(), platform::MimeError);
    // Setting a path that does not exist raises nothing; the error comes from decode().
    decoder.setMessageFile("/nonexistent/folder/body.dat");
    EXPECT_THROW(decoder.decode(), platform::MimeError);
    // The same decoder is usable after a failure, and the new text takes the place of the file set
    // before.
    decoder.setMessage("Content-Type: text/plain\n\nx\n");
    decoder.decode();
    EXPECT_EQ(decoder.partCount(), 1u);
    // With one part, index 1 is already past the end.
    EXPECT_THROW((void)decoder.partContentType(1), platform::MimeError);
    lumora::test::TempDir dir("mimedecoder");
    EXPECT_THROW((void)decoder.writePartDecoded(0, dir.path() / "missing-folder" / "x"), platform::MimeError);
    // A symbolic link in the part's place is not followed.
    std::filesystem::create_symlink(dir.path() / "elsewhere", dir.path() / "link");
    EXPECT_THROW((void)decoder.writePartDecoded(0, dir.path() / "link"), platform::MimeError);
    // The link points at a file that does not exist, so a write that followed it would have
    // created that file.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "elsewhere"));
    // After a reset the decoder behaves like a new one: no parts, and decode() raises until a
    // message is set.
    decoder.reset();
    EXPECT_EQ(decoder.partCount(), 0u);
    EXPECT_THROW(decoder.decode(), platform::MimeError);
}

struct EncodedWordCase {
    std::string name;
    std::string input;
    std::string expected;
};

TEST(MimeEncodedWordsTest, DecodesEachWordInItsOwnCharset) {
    // A word has the form =?charset?Q or B?text?=. For the Latin-1 B word, Base64 gives the bytes
    // 63 61 66 E9, and E9 becomes C3 A9. A word that cannot be decoded stays exactly as received,
    // never half converted, and the space after it stays too. White space disappears only between
    // two decoded words.
    const std::vector<EncodedWordCase> cases = {
        {"plain text stays", "report.pdf", "report.pdf"},
        {"utf-8 Q with underscore", "=?UTF-8?Q?R=C3=A9sum=C3=A9_2026.pdf?=", "R\xC3\xA9sum\xC3\xA9 2026.pdf"},
        {"latin-1 B", "=?iso-8859-1?B?Y2Fm6Q==?=", "caf\xC3\xA9"},
        {"two charsets in one text",
         "=?iso-8859-1?Q?Ren=E9?= & =?utf-8?Q?Jos=C3=A9?=", "Ren\xC3\xA9 & Jos\xC3\xA9"},
        {"white space between words goes", "=?utf-8?Q?a?= =?utf-8?Q?b?=", "ab"},
        {"white space before plain text stays", "=?utf-8?Q?a?= b", "a b"},
        {"unknown charset stays as received", "=?x-no-such-set?Q?abc?= tail", "=?x-no-such-set?Q?abc?= tail"},
        {"invalid bytes for its set stay", "=?utf-8?Q?=FF=FE?=", "=?utf-8?Q?=FF=FE?="},
        {"bad Q escape stays", "=?utf-8?Q?a=ZZ?=", "=?utf-8?Q?a=ZZ?="},
        {"bad Base64 stays", "=?utf-8?B?@@@@?=", "=?utf-8?B?@@@@?="},
        {"unknown form stays", "=?utf-8?X?abc?=", "=?utf-8?X?abc?="},
        {"unterminated word stays", "=?utf-8?Q?abc", "=?utf-8?Q?abc"},
        {"language suffix ignored", "=?utf-8*en?Q?hi?=", "hi"},
        {"charset options never reach the converter", "=?utf-8,swaplfnl?Q?x?=", "=?utf-8,swaplfnl?Q?x?="},
        {"missing Base64 padding tolerated", "=?utf-8?B?aGk?=", "hi"},
        {"raw latin-1 bytes read as text", "caf\xE9", "caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MimeEncodedWords::decode(c.input), c.expected) << c.name;
    }
}

TEST(MimeCharsetTest, NamesEncodingsAndStrictConversion) {
    struct NameCase {
        std::string name;
        bool known;
    };
    // A name with options behind a comma or semicolon is unknown as a whole; it is not cut back to
    // the charset in front.
    const std::vector<NameCase> names = {
        {"UTF-8", true},       {"utf-8", true},           {"ISO-8859-1", true},
        {"iso-8859-15", true}, {"windows-1252", true},    {"us-ascii", true},
        {"GB2312", true},      {"x-unknown-set", false},  {"utf-8;format=flowed", false},
        {"", false},           {"utf-8,swaplfnl", false}, {std::string(65, 'a'), false},
    };
    for (const auto& n : names) {
        // Zero means unknown, so callers must test for it before they use the number.
        EXPECT_EQ(MimeCharset::encodingForName(n.name) != 0, n.known) << n.name;
    }
    // One set, one number, whatever the alias.
    EXPECT_EQ(MimeCharset::encodingForName("utf-8"), MimeCharset::encodingForName("UTF8"));
    EXPECT_EQ(MimeCharset::encodingForName("latin1"), MimeCharset::encodingForName("ISO-8859-1"));
    EXPECT_FALSE(MimeCharset::nameOfEncoding(0));

    const auto latin1 = MimeCharset::encodingForName("ISO-8859-1");
    EXPECT_EQ(MimeCharset::encode("caf\xC3\xA9", latin1), std::optional<std::string>("caf\xE9"));
    // No substitutes: a character without a form fails the whole text.
    EXPECT_FALSE(MimeCharset::encode("\xE2\x82\xAC", latin1));
    // The unknown encoding fails even for text that is plain ASCII.
    EXPECT_FALSE(MimeCharset::encode("x", 0));
    EXPECT_EQ(MimeCharset::decodeStrict("caf\xE9", latin1), std::optional<std::string>("caf\xC3\xA9"));
    EXPECT_FALSE(MimeCharset::decodeStrict("\xFF", MimeCharset::encodingForName("UTF-8")));
    // Lenient: the named set, else UTF-8, else Windows-1252.
    EXPECT_EQ(MimeCharset::decodeLenient("caf\xE9", "iso-8859-1"), "caf\xC3\xA9");
    EXPECT_EQ(MimeCharset::decodeLenient("caf\xC3\xA9", "no-such-set"), "caf\xC3\xA9");
    // 0x80 alone is not valid UTF-8, so the last fallback reads it as Windows-1252, where it is
    // the euro sign, E2 82 AC in UTF-8.
    EXPECT_EQ(MimeCharset::decodeLenient("\x80", "utf-8"), "\xE2\x82\xAC");
}

}  // namespace
