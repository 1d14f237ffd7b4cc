/*
 * Runs whole mail messages through the decoder and the walk, then compares the results in memory
 * with the files on disk. A message comes from a fixture file or from text built in the test, is
 * decoded, and is then walked into a body.html in its own job folder, with each attachment in a
 * further folder. The tests cover the charset of the page, pictures inlined from their content
 * IDs, file names taken from headers, nesting depth and a folder that cannot be made. The print
 * folder must exist before a walk, since the job folders lie in it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Email/Decoding/MessageDecoding.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Mail/MimeCharset.h"
#include "Platform/Mail/MimeDecoder.h"
#include "Sources/Model/PrintableContent.h"
#include "tests/support/TempDir.h"

namespace {

using lumora::DecodedAttachment;
using lumora::DecodingMessage;
using lumora::MessageDecoding;
using platform::MimeDecoder;

const std::filesystem::path kWalkFixtures(LUMORA_MAIL_FIXTURES);

// Moves on by one character after each hit, so overlapping hits count: "aa" is found twice in
// "aaa". An empty needle would give the length of the text plus one.
std::size_t occurrences(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

// Both paths are made canonical first, so links and ".." steps are resolved before they are
// compared. With a folder /a/Print, the file /a/Print/j/x gives "j/x" and is inside, while
// /a/other gives "../other" and is not. An empty result means that no relative path exists. The
// folder itself gives "." and counts as inside.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto relative =
        std::filesystem::weakly_canonical(path).lexically_relative(std::filesystem::weakly_canonical(folder));
    return !relative.empty() && *relative.begin() != "..";
}

class MessageDecodingTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        // The shell makes the job files' folder at launch.
        std::filesystem::create_directories(platform::FileManagerPaths::libraryDirectory() / "Print");
    }
    void TearDown() override { platform::MainBundle::setResourcesFolder(std::nullopt); }

    // The walk as the POP3 download runs it: the message folder a new job
    // folder, the header fields as the reader read them.
    DecodingMessage walk(MimeDecoder& decoder, const MessageDecoding::FolderMaker& makeFolder = {}) {
        DecodingMessage message;
        message.from = "\"Ann Example\" <ann@example.org>";
        message.to = "Bob <bob@example.org>";
        message.subject = "Subject <b>bold</b> & more";
        message.date = std::chrono::system_clock::time_point(std::chrono::seconds(1796119200));
        message.filePath = lumora::PrintableContent::makePathForJob().value();
        MessageDecoding::mimeDecodeMessage(message, decoder, makeFolder);
        return message;
    }
    DecodingMessage walkFixture(const std::string& name) {
        MimeDecoder decoder;
        decoder.setMessageFile(kWalkFixtures / name);
        decoder.decode();
        return walk(decoder);
    }
    DecodingMessage walkText(const std::string& text) {
        MimeDecoder decoder;
        decoder.setMessage(text);
        decoder.decode();
        return walk(decoder);
    }
    // Reads the raw bytes back from disk, so comparisons on the result are made in the page's own
    // charset, not in UTF-8.
    static std::string page(const DecodingMessage& message) {
        return lumora::test::readFile(message.filePath / "body.html");
    }
};

struct ExpectedAttachment {
    std::string fileName;
    std::string originalFileName;
    std::string contentType;
    std::string partID;
    bool held;  // bytes kept: the body refers to it
    // Only the beginning of the file is compared, so an empty string here would match any content.
    std::string fileStart;
};

struct FixtureCase {
    std::string fixture;
    // The set the page is written in and declares, as its body names it.
    std::string charset;
    std::vector<std::string> pageHas;
    std::vector<std::string> pageLacks;
    std::vector<ExpectedAttachment> attachments;
};

TEST_F(MessageDecodingTest, WalksEachFixtureIntoItsPageAndPartFiles) {
    // The eight bytes of the PNG signature. The page check encodes only the first six, because
    // Base64 turns three bytes into four characters: six give eight characters without padding,
    // which is a true prefix of the whole picture's encoding. All eight would end in "=" and never
    // match. The JPEG's "/9j/" is likewise its first three bytes.
    const std::string png = "\x89PNG\r\n\x1a\n";
    const std::vector<FixtureCase> cases = {
        {"decode-plain.eml",
         "us-ascii",
         {"3 &lt; 4 &amp; 5 &gt; 2.", "&lt;script&gt;alert(1)&lt;/script&gt;", "Ann Example", "Bob",
          "Subject &lt;b&gt;bold&lt;/b&gt; & more", "charset=us-ascii", "</pre>\n</body>\n</html>"},
         {"<script>"},
         {}},
        {"decode-html-two-cid.eml",
         "utf-8",
         {"<img src=\"data:image/png;base64," + platform::Base64::encode(png.substr(0, 6)),
          "<img src=\"data:image/jpeg;base64,/9j/"},
         {"cid:img1@example.org", "cid:img2@example.org"},
         {{"one.png", "one.png", "image/png", "<img1@example.org>", true, png},
          {"content.dat", "content.dat", "image/jpeg", "<img2@example.org>", true, "\xff\xd8\xff"}}},
        {"decode-alternative-pdf.eml",
         "utf-8",
         {"HTML version"},
         {"plain version", "%PDF"},
         {{"R\xC3\xA9sum\xC3\xA9 2026.pdf", "R\xC3\xA9sum\xC3\xA9 2026.pdf", "application/pdf", "", false,
           "%PDF-1.4"}}},
        {"decode-text-attachment.eml",
         "utf-8",
         {"See the notes file."},
         {"line one"},
         {{"notes.txt", "../../notes.txt", "text/plain", "", false, "line one of the notes\nline two"}}},
        {"decode-latin1.eml", "ISO-8859-1", {"Caf\xE9 cr\xE8me", "charset=ISO-8859-1"}, {"Caf\xC3\xA9"}, {}},
    };
    const auto printFolder = platform::FileManagerPaths::libraryDirectory() / "Print";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const DecodingMessage message = walkFixture(c.fixture);
        const std::string written = page(message);
        ASSERT_FALSE(written.empty()) << "body.html written";
        EXPECT_EQ(message.charset, c.charset);
        // Framed once by the mail header.
        EXPECT_EQ(occurrences(written, "class=\"mail-header\""), 1u);
        for (const auto& has : c.pageHas) {
            EXPECT_NE(written.find(has), std::string::npos) << has;
        }
        for (const auto& lacks : c.pageLacks) {
            EXPECT_EQ(written.find(lacks), std::string::npos) << lacks;
        }
        // The page is body.text, written in the body's encoding.
        ASSERT_TRUE(message.text);
        EXPECT_EQ(platform::MimeCharset::encode(*message.text, message.encoding), written);
        // Stops the test on a different count, since the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(message.attachments.size(), c.attachments.size());
        for (std::size_t i = 0; i < c.attachments.size(); ++i) {
            SCOPED_TRACE(i);
            const DecodedAttachment& got = message.attachments[i];
            const ExpectedAttachment& want = c.attachments[i];
            EXPECT_EQ(got.fileName, want.fileName);
            EXPECT_EQ(got.originalFileName, want.originalFileName);
            EXPECT_EQ(got.contentType, want.contentType);
            EXPECT_EQ(got.partID, want.partID);
            EXPECT_EQ(got.multipartMode, "related");
            EXPECT_EQ(got.cid.find_first_of("<>"), std::string::npos);
            // Every part lies alone in a job folder of its own.
            const auto file = got.filePath / *got.fileName;
            EXPECT_EQ(file.parent_path(), got.filePath);
            EXPECT_TRUE(isInside(file, printFolder));
            EXPECT_NE(got.filePath, message.filePath);
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(got.filePath),
                                    std::filesystem::directory_iterator()),
                      1);
            const std::string bytes = lumora::test::readFile(file);
            EXPECT_EQ(bytes.substr(0, want.fileStart.size()), want.fileStart);
            EXPECT_EQ(got.fileSize, static_cast<double>(bytes.size()));
            // Bytes and their Base64 form stay in memory only for parts the body shows. For the
            // others, such as the PDF, both are empty and the content is read from the file.
            EXPECT_EQ(!got.data.empty(), want.held);
            EXPECT_EQ(!got.base64data.empty(), want.held);
            if (want.held) {
                EXPECT_EQ(platform::viewOfData(got.data), bytes);
                // The cid form stays in originalText, for the MHT.
                EXPECT_NE(message.originalText->find("cid:" + got.cid), std::string::npos);
            }
        }
    }
}

TEST_F(MessageDecodingTest, APageThatCannotBeWrittenInItsCharsetIsFramedOnceAsUtf8) {
    struct Case {
        std::string name;
        std::string contentType;
        std::string body;
        std::string bodyInPage;
    };
    // Each charset leads to UTF-8 for another reason: one is unknown, one is known but too small
    // for the text, and one is not a name at all. The é is given as two UTF-8 bytes and must reach
    // the page unchanged.
    const std::vector<Case> cases = {
        // A set no converter knows, among further parameters.
        {"unknown charset with further parameters", "text/plain; charset=\"x-unknown\"; format=flowed",
         "caf\xC3\xA9", "caf\xC3\xA9"},
        // The text has a character ASCII cannot write.
        {"body beyond its declared set", "text/html; charset=us-ascii", "<p>caf\xC3\xA9</p>",
         "<p>caf\xC3\xA9</p>"},
        // Markup in a charset never reaches the page's declaration.
        {"markup in the charset", "text/html; charset=\"x\"><script>\"", "<p>x</p>", "<p>x</p>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodingMessage message = walkText("Content-Type: " + c.contentType + "\n\n" + c.body + "\n");
        const std::string written = page(message);
        EXPECT_EQ(message.charset, "UTF-8");
        EXPECT_EQ(occurrences(written, "class=\"mail-header\""), 1u);
        // A plain-text body yields two doctypes here and an HTML body one, so framing the page
        // again for the second charset would raise the count.
        EXPECT_EQ(occurrences(written, "<!DOCTYPE html>"), c.contentType.starts_with("text/plain") ? 2u : 1u);
        EXPECT_NE(written.find("charset=UTF-8\""), std::string::npos);
        EXPECT_EQ(written.find("<script>"), std::string::npos);
        EXPECT_NE(written.find(c.bodyInPage), std::string::npos);
        // In UTF-8 the text in memory equals the bytes on disk, so no encoding step is needed here
        // as it is for the fixtures.
        EXPECT_EQ(message.text, written);
    }
}

// The parts after the body (a picture, a PDF) name no set or other sets:
// the message's set stays the one its page is written in and declares, the
// set the preview reads the page in and the printed forms name.
TEST_F(MessageDecodingTest, TheCharsetIsTheOneThePageIsWrittenInWhateverPartsFollowTheBody) {
    struct Case {
        std::string name;
        std::string message;
        std::string charset;
        std::string inPage;  // in the page's own bytes
    };
    // In the first message "=E9" decodes to the single byte E9, which is é in ISO-8859-1 and must
    // stay one byte in the page; "=3D" becomes the equals sign of the src attribute, whose cid is
    // then replaced by the GIF's data. In the second, the bytes 93, 94 and 80 are curly quotes and
    // the euro sign in windows-1252, and the HTML alternative is taken over the plain one. The
    // text file's utf-8 must not replace that set.
    const std::vector<Case> cases = {
        {"a picture without a set after an ISO-8859-1 HTML body",
         "Content-Type: multipart/related; boundary=\"r\"\n\n"
         "--r\nContent-Type: text/html; charset=ISO-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n"
         "<p>Caf=E9</p><img src=3D\"cid:pic\">\n"
         "--r\nContent-Type: image/gif\nContent-ID: <pic>\nContent-Transfer-Encoding: "
         "base64\n\nR0lGODlhAQABAAAAACw=\n"
         "--r--\n",
         "ISO-8859-1", "<p>Caf\xE9</p><img src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\">"},
        {"a Windows-1252 alternative nested before a UTF-8 text file",
         "Content-Type: multipart/mixed; boundary=\"m\"\n\n--m\n"
         "Content-Type: multipart/alternative; boundary=\"a\"\n\n"
         "--a\nContent-Type: text/plain; charset=windows-1252\n\nplain\n"
         "--a\nContent-Type: text/html; charset=windows-1252\nContent-Transfer-Encoding: quoted-printable\n\n"
         "<p>=93Quote=94 20 =80</p>\n--a--\n"
         "--m\nContent-Type: text/plain; charset=utf-8\nContent-Disposition: attachment; "
         "filename=\"n.txt\"\n\n"
         "notes\n--m--\n",
         "windows-1252", "<p>\x93Quote\x94 20 \x80</p>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodingMessage message = walkText(c.message);
        EXPECT_EQ(message.charset, c.charset);
        // The name and the encoding value are separate fields and have to agree, as one is
        // declared in the page and the other writes it.
        EXPECT_EQ(message.encoding, platform::MimeCharset::encodingForName(c.charset));
        const std::string written = page(message);
        EXPECT_NE(written.find(c.inPage), std::string::npos) << written;
        EXPECT_NE(written.find("charset=" + c.charset + "\""), std::string::npos);
    }
}

TEST_F(MessageDecodingTest, AttachmentNamesNeverBecomePaths) {
    struct Case {
        std::string headerName;  // as the Content-Disposition gives it
        std::string contentType;
        std::string fileName;
        std::string originalFileName;
    };
    const std::string longName(300, 'n');
    // The file name is the last path component, while the original name keeps its folders; control
    // characters leave both. If no usable component remains, as with "/" or "..", the name is
    // content.txt for text/plain and content.dat for the other types here. Encoded words are
    // decoded before the cut, so "=2F" counts as a slash. Doubled backslashes in the quoted header
    // stand for single ones. The long name loses its middle, not its extension: 251 letters plus
    // ".pdf" make 255 bytes.
    const std::vector<Case> cases = {
        {"../../etc/passwd", "application/octet-stream", "passwd", "../../etc/passwd"},
        {"/", "application/pdf", "content.dat", "/"},
        {"..", "text/plain", "content.txt", ".."},
        {"", "application/json", "content.dat", "content.dat"},
        {"tab\there.txt", "text/plain", "tabhere.txt", "tabhere.txt"},
        {"=?utf-8?Q?..=2F..=2Fx.pdf?=", "application/pdf", "x.pdf", "../../x.pdf"},
        // A Windows path and a line feed: one name, one line.
        {"..\\\\..\\\\x.txt", "text/plain", "x.txt", "..\\..\\x.txt"},
        {"=?utf-8?Q?two=0Alines.dat?=", "application/octet-stream", "twolines.dat", "twolines.dat"},
        {longName + ".pdf", "application/pdf", std::string(251, 'n') + ".pdf", longName + ".pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headerName.substr(0, 40));
        // An empty name leaves the parameter out altogether, so that case tests a part with no
        // name rather than one with an empty name.
        const std::string disposition =
            c.headerName.empty() ? "attachment" : "attachment; filename=\"" + c.headerName + "\"";
        const DecodingMessage message = walkText(
            "Content-Type: multipart/mixed; boundary=\"m\"\n\n--m\nContent-Type: text/plain\n\nbody\n"
            "--m\nContent-Type: " +
            c.contentType + "\nContent-Disposition: " + disposition + "\n\npayload\n--m--\n");
        ASSERT_EQ(message.attachments.size(), 1u);
        const DecodedAttachment& part = message.attachments[0];
        EXPECT_EQ(part.fileName, c.fileName);
        EXPECT_EQ(part.originalFileName, c.originalFileName);
        EXPECT_TRUE(std::filesystem::is_regular_file(part.filePath / *part.fileName));
        // The line break before a boundary belongs to the boundary in MIME, so the file ends right
        // after the word.
        EXPECT_EQ(lumora::test::readFile(part.filePath / *part.fileName), "payload");
    }
}

TEST_F(MessageDecodingTest, PartsWithoutABodyAndBeyondTheNestingCap) {
    // Only a file: it is an attachment, and the page says there is no text
    // to show, as the IMAP road's does; it is the MHT's body too.
    const DecodingMessage fileOnly =
        walkText("Content-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\nAAEC\n");
    ASSERT_EQ(fileOnly.attachments.size(), 1u);
    EXPECT_EQ(fileOnly.attachments[0].fileName, "content.dat");
    // The four Base64 characters "AAEC" decode to the three bytes 00, 01 and 02.
    EXPECT_EQ(fileOnly.attachments[0].fileSize, 3.0);
    EXPECT_TRUE(fileOnly.attachments[0].data.empty());
    EXPECT_NE(page(fileOnly).find("class=\"mail-header\""), std::string::npos);
    EXPECT_NE(page(fileOnly).find("Not supported, sorry."), std::string::npos);
    EXPECT_EQ(fileOnly.originalText, page(fileOnly));

    // Alternatives nested past the cap are left out; the levels above still
    // give their body.
    std::string deep =
        "Content-Type: multipart/mixed; boundary=\"top\"\n\n--top\nContent-Type: text/plain\n\nkept\n--top\n";
    // Three levels more than the cap, so the innermost HTML lies beyond it wherever the cap is
    // set. Each level opens a boundary of its own, n0 outermost, as the only part of the level
    // above. The text "kept" stands beside the whole chain, directly under the top level, and so
    // remains reachable.
    const int levels = MimeDecoder::kMaxNestingDepth + 3;
    for (int level = 0; level < levels; ++level) {
        deep += "Content-Type: multipart/alternative; boundary=\"n" + std::to_string(level) + "\"\n\n--n" +
                std::to_string(level) + "\n";
    }
    deep += "Content-Type: text/html\n\n<p>too deep</p>\n";
    // Boundaries are closed from the innermost outwards, which keeps the message well formed, so
    // that depth alone decides what is left out.
    for (int level = levels - 1; level >= 0; --level) {
        deep += "--n" + std::to_string(level) + "--\n";
    }
    deep += "--top--\n";
    const DecodingMessage nested = walkText(deep);
    EXPECT_NE(page(nested).find("kept"), std::string::npos);
    EXPECT_EQ(page(nested).find("too deep"), std::string::npos);
}

TEST_F(MessageDecodingTest, AFolderThatCannotBeMadeIsAFailure) {
    // The steps are written out here because walkFixture takes no folder maker. The message's own
    // folder is still made by walk, so the empty result can only concern folders the walk asks for
    // itself, and this message has a PDF to store.
    MimeDecoder decoder;
    decoder.setMessageFile(kWalkFixtures / "decode-alternative-pdf.eml");
    decoder.decode();
    EXPECT_THROW((void)walk(decoder, [] { return std::optional<std::filesystem::path>(); }),
                 platform::MimeError);
}

}  // namespace
