// The message model: the printable-parts list, the related parts, the MHT
// rendition, ordering, Base64 and the lazy folders.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "Email/Model/EmailMessage.h"

namespace lumora::test {
namespace {

// Gives a part two different names: fileName as passed and originalFileName with "orig-" in front,
// so a row title shows which of the two it was taken from. No fileName leaves originalFileName as
// the constructor set it.
std::shared_ptr<EmailAttachment> makePart(std::optional<std::string> id, std::string mode,
                                          std::optional<std::string> fileName) {
    auto p = std::make_shared<EmailAttachment>();
    p->partID = std::move(id);
    p->multipartMode = std::move(mode);
    p->fileName = fileName;
    // Tests presence, not length: an engaged but empty name still yields "orig-", which lets the
    // table tell an absent name from an empty one.
    if (fileName) p->originalFileName = "orig-" + *fileName;
    return p;
}

// One row of the table below. rowTitles are compared with the original names, so a part made with
// "a.png" is expected as "orig-a.png".
struct ParsedCase {
    const char* name;
    // Parts as (id, mode, file name; "<absent>" for none).
    std::vector<std::tuple<std::optional<std::string>, std::string, std::optional<std::string>>> parts;
    // Index into parts of the body row's part, -1 for none.
    int bodyPart;
    // Titles of the rows after the body row.
    std::vector<std::string> rowTitles;
};

TEST(EmailMessageParsedArray, RowsAndBodyChoice) {
    const std::optional<std::string> absent;
    // Read together, the body cases give the precedence: an alternative part beats a nameless
    // mixed one in either order (index 1 in one case, 0 in the other), the last alternative wins
    // among alternatives, and the first wins among nameless mixed parts.
    const std::vector<ParsedCase> cases = {
        {"no parts", {}, -1, {}},
        {"two alternatives: the later wins",
         {{"1", "alternative", absent}, {"2", "alternative", absent}},
         1,
         {}},
        {"mixed nameless then alternative", {{"1", "mixed", absent}, {"2", "alternative", absent}}, 1, {}},
        {"alternative then mixed nameless", {{"1", "alternative", absent}, {"2", "mixed", absent}}, 0, {}},
        {"two mixed nameless: the first", {{"1", "mixed", absent}, {"2", "mixed", absent}}, 0, {}},
        {"mixed with empty name: nothing", {{"1", "mixed", std::string()}}, -1, {}},
        {"related named gets a row", {{"2", "related", "a.png"}}, -1, {"orig-a.png"}},
        {"related nameless or empty: nothing",
         {{"2", "related", absent}, {"3", "related", std::string()}},
         -1,
         {}},
        {"no part id: skipped", {{absent, "alternative", absent}, {absent, "mixed", "x.pdf"}}, -1, {}},
        {"other mode: nothing", {{"1", "signed", "s.p7s"}}, -1, {}},
        {"mixed named rows in order",
         {{"2", "mixed", "b.pdf"}, {"3", "mixed", "a.doc"}},
         -1,
         {"orig-b.pdf", "orig-a.doc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmailMessage message;
        // Keeps the same pointers that go into the message, so the body row can be checked by
        // identity and not by equal content.
        std::vector<std::shared_ptr<EmailAttachment>> made;
        for (const auto& [id, mode, name] : c.parts) {
            made.push_back(makePart(id, mode, name));
            message.addAttachment(made.back());
        }
        const auto rows = message.getParsedArray();
        // The extra one is the body row, which is expected even for a message without parts.
        // ASSERT stops here because the code below indexes into rows.
        ASSERT_EQ(rows.size(), c.rowTitles.size() + 1);
        EXPECT_EQ(rows[0].title, "Message Body");
        EXPECT_TRUE(rows[0].selected);
        // Tested before the cast: -1 converted to std::size_t would become a huge index.
        if (c.bodyPart < 0) {
            EXPECT_EQ(rows[0].part, nullptr);
        } else {
            EXPECT_EQ(rows[0].part, made[static_cast<std::size_t>(c.bodyPart)]);
        }
        for (std::size_t i = 0; i < c.rowTitles.size(); ++i) {
            EXPECT_EQ(rows[i + 1].title, c.rowTitles[i]);
            EXPECT_NE(rows[i + 1].part, nullptr);
            EXPECT_TRUE(rows[i + 1].selected);
        }
    }
}

// This list follows other rules than getParsedArray: a related part without a file name and one
// without a part id both get a row here, while the named mixed part is left out.
TEST(EmailMessageParsedArray, RelatedPartsWhateverTheirNames) {
    EmailMessage message;
    EXPECT_TRUE(message.getRelatedPartsArray().empty());
    auto a = makePart("2", "related", std::nullopt);
    auto b = makePart("3", "mixed", "m.pdf");
    auto c = makePart(std::nullopt, "related", "c.png");
    for (auto& p : {a, b, c}) message.addAttachment(p);
    const auto rows = message.getRelatedPartsArray();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].part, a);
    EXPECT_EQ(rows[1].part, c);
    EXPECT_EQ(rows[1].text, "");
}

// Returns the 36 characters after the first boundary=" and expects that key to be present. A
// boundary of another length would still fail DocumentLayout, because the closing quote would not
// stand where the expected text has it.
std::string boundaryOf(const std::string& mht) {
    const std::string key = "boundary=\"";
    auto at = mht.find(key);
    return mht.substr(at + key.size(), 36);
}

// Neither a message without a body nor a body whose originalText is unset yields a document. After
// that, four parts are added of which just one belongs in the output, and the whole text is
// compared.
TEST(EmailMessageMht, DocumentLayout) {
    EmailMessage message;
    EXPECT_FALSE(message.getMHT().has_value());
    message.body = std::make_shared<EmailBody>();
    EXPECT_FALSE(message.getMHT().has_value());

    message.body->originalText = "<img src=\"cid:img1\"><img src=\"cid:nodata\">";
    message.charset = "ISO-8859-1";
    // The one part that qualifies: its mode is related, the HTML refers to its cid and it has
    // bytes. 1, 2, 3 split into the 6-bit groups 0, 16, 8, 3, which Base64 writes as AQID.
    auto referenced = makePart("2", "related", "a.png");
    referenced->cid = "img1";
    referenced->contentType = "image/png";
    referenced->data = platform::Data{1, 2, 3};
    referenced->base64data = "";  // empty: encoded from the bytes
    // Has bytes, but no cid:other occurs in the HTML, so it must stay out.
    auto unreferenced = makePart("3", "related", "b.png");
    unreferenced->cid = "other";
    unreferenced->data = platform::Data{9};
    // The HTML does refer to this one, yet its data is not set, so there is nothing to write.
    auto noData = makePart("4", "related", "c.png");
    noData->cid = "nodata";
    // Shares the cid img1 with the referenced part but is mixed. If the mode were ignored, a
    // second section with the content Bw== would appear.
    auto mixed = makePart("5", "mixed", "d.png");
    mixed->cid = "img1";
    mixed->data = platform::Data{7};
    for (auto& p : {referenced, unreferenced, noData, mixed}) message.addAttachment(p);

    const auto mht = message.getMHT();
    ASSERT_TRUE(mht.has_value());
    const std::string b = boundaryOf(*mht);
    ASSERT_EQ(b.size(), 36u);
    // Built around the boundary read from the document itself, since that differs from call to
    // call. The last delimiter carries the trailing "--" that closes a multipart.
    const std::string expected =
        "Mime-Version: 1.0\n"
        "Content-Type: multipart/related; boundary=\"" +
        b +
        "\"; type=\"text/html\"; charset=\"ISO-8859-1\"\n"
        "\n--" +
        b + "\nContent-Type: text/html; charset=\"ISO-8859-1\"\n\n" + *message.body->originalText + "\n" +
        "\n--" + b +
        "\nContent-ID: img1\nContent-Type: image/png\nContent-Transfer-Encoding: base64\n\nAQID\n" + "\n--" +
        b + "--\n";
    EXPECT_EQ(*mht, expected);
    EXPECT_EQ(mht->find('\r'), std::string::npos);
    // A second rendition of the same message gets a new boundary, so two results cannot be
    // compared as plain text.
    EXPECT_NE(boundaryOf(*message.getMHT()), b);
}

TEST(EmailMessageMht, CharsetMissingOrUnsafeSaysUtf8) {
    EmailMessage message;
    message.body = std::make_shared<EmailBody>();
    message.body->originalText = "";
    // No charset, one with a quote and one with a line break. The last two would end the quoted
    // parameter or start a header line of their own, so the document must name UTF-8 instead.
    for (std::optional<std::string> cs : {std::optional<std::string>(), std::optional<std::string>("a\"b"),
                                          std::optional<std::string>("utf-8\nX-Evil: 1")}) {
        const auto mht = message.getMHT();
        message.charset = cs;
        const auto doc = *message.getMHT();
        EXPECT_NE(doc.find("charset=\"UTF-8\"\n"), std::string::npos) << doc;
        EXPECT_EQ(doc.find("Evil"), std::string::npos);
    }
    // An ordinary name passes through unchanged, which shows that the fallback does not replace
    // every charset.
    message.charset = "windows-1252";
    EXPECT_NE(message.getMHT()->find("charset=\"windows-1252\""), std::string::npos);
}

// compare is negative when the object it is called on is the newer one, so an ascending sort puts
// 11 h before 10 h. A message without a date sorts after a dated one.
TEST(EmailMessageModel, NewestFirstAndBase64) {
    EmailMessage ten, eleven, undated;
    ten.date = std::chrono::system_clock::time_point(std::chrono::hours(10));
    eleven.date = std::chrono::system_clock::time_point(std::chrono::hours(11));
    EXPECT_LT(eleven.compare(ten), 0);
    EXPECT_GT(ten.compare(eleven), 0);
    EXPECT_EQ(ten.compare(ten), 0);
    EXPECT_GT(undated.compare(ten), 0);

    // Lengths 0 to 3 cover the padding: one byte ends in "==", two in "=", three need none.
    const std::vector<std::pair<platform::Data, std::string>> table = {
        {{}, ""}, {{'a'}, "YQ=="}, {{'a', 'b'}, "YWI="}, {{'a', 'b', 'c'}, "YWJj"}};
    // The length passed, 999, is larger than each input, and the result must still cover just the
    // bytes that are there.
    for (const auto& [bytes, text] : table) EXPECT_EQ(EmailMessage::base64StringFromData(bytes, 999), text);
    // 100 bytes become 136 characters (34 groups of 4), longer than the 76 at which MIME encoders
    // wrap, so an inserted line break would show up here.
    platform::Data big(100, 0xff);
    EXPECT_EQ(EmailMessage::base64StringFromData(big, big.size()).find('\n'), std::string::npos);
}

TEST(EmailMessageModel, LazyFolderMadeOnceAcrossThreads) {
    // The shell makes the job folders' parent at launch.
    EmailMessage first;
    // The first message serves to find the parent folder; the one under test is a second, fresh
    // message whose path has not been asked for yet.
    std::filesystem::create_directories(first.getFilePath().parent_path());
    EmailMessage message;
    std::vector<std::filesystem::path> seen(4);
    std::vector<std::thread> threads;
    // Each thread writes its own element of a vector sized beforehand, so seen needs no lock and
    // the contention is on message alone. The index is captured by value because the loop goes on
    // changing it.
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = message.getFilePath(); });
    for (auto& t : threads) t.join();
    // A set drops duplicates, so a size of 1 means all four threads got the same path.
    EXPECT_EQ(std::set<std::filesystem::path>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(seen[0]));
    EmailAttachment a, b;
    EXPECT_NE(a.getFilePath(), b.getFilePath());
    // An explicit path replaces the lazily made one even after that has been handed out.
    a.setFilePath("/x");
    EXPECT_EQ(a.getFilePath(), "/x");
}

}  // namespace
}  // namespace lumora::test
