/*
 * Checks how a printable item gets its type, name and MIME type, how it is judged against a
 * directory's capabilities, and how job folders are made under Print. Type rules and support
 * checks read the name differently: the first look for extension texts anywhere in it, the second
 * compare only what follows the last dot. A support check returns its verdict and also changes the
 * state and size kept in the item, so the order of checks on one item matters. Job folders are
 * made only inside a Print folder that already exists.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Services/DataModel/Capability.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Helpers/JobFolders.h"
#include "Sources/Model/PrintableContent.h"
#include "tests/content/ContentTestSupport.h"

namespace lumora {
namespace {

using test::ContentFixture;
using Type = PrintableContentType;

TEST(PrintableContentType, FromTheFirstExtensionTextFoundAnywhereInTheName) {
    // An extension text needs its dot, so "xls" is Unknown while ".xls" is Excel, and a blank
    // after the dot in "a. pdf" breaks the match. Longer endings match through their beginning:
    // ".xlsb" contains ".xls", and ".documents" contains ".doc". Where a name holds two known
    // extensions, these cases expect the type of the earlier one, so "notes.doc.pdf" is Word.
    const std::vector<std::pair<std::optional<std::string>, Type>> cases = {
        {std::nullopt, Type::Unknown},
        {"archive.zip", Type::Unknown},
        {"mail.mht", Type::Unknown},
        {"README", Type::Unknown},
        {"REPORT.PDF", Type::PDF},
        {"budget.xlsb", Type::MicrosoftExcel},
        {"my.documents.txt", Type::MicrosoftWord},
        {"notes.doc.pdf", Type::MicrosoftWord},
        {"a.xlsx", Type::MicrosoftExcel},
        {"a.xlt", Type::MicrosoftExcel},
        {"a.pptx", Type::MicrosoftPowerpoint},
        {"a.pot", Type::MicrosoftPowerpoint},
        {"a.docx", Type::MicrosoftWord},
        {"a.dot", Type::MicrosoftWord},
        {"page.html", Type::HTML},
        {"photo.jpeg", Type::Image},
        {"scan.TIFF", Type::Image},
        {"a.gif", Type::Image},
        {"a.rtf", Type::RichText},
        {"a.txt", Type::PlainText},
        {"scan.pdf.zip", Type::PDF},
        {"Résumé.Pdf", Type::PDF},
        {"", Type::Unknown},
        {"xls", Type::Unknown},
        {".xls", Type::MicrosoftExcel},
        {"A.TXT", Type::PlainText},
        {"slides.ppsx", Type::MicrosoftPowerpoint},
        {"a.potx", Type::MicrosoftPowerpoint},
        {"a.jpe", Type::Image},
        {"a.bmp", Type::Image},
        {"a.png", Type::Image},
        {"a.tif", Type::Image},
        {"My.Dotted.name", Type::MicrosoftWord},  // ".Dot" anywhere, any case
        {"x.xls.doc", Type::MicrosoftExcel},
        {"x.rtf.txt", Type::RichText},
        {"x.txt.ppt", Type::PlainText},
        {"x.ppt.htm", Type::MicrosoftPowerpoint},
        {"x.htm.pdf", Type::HTML},
        {"x.pdf.jpg", Type::PDF},
        {"photo.jpg.zip", Type::Image},
        {"a. pdf", Type::Unknown},
    };
    for (const auto& [name, type] : cases) {
        EXPECT_EQ(PrintableContent::typeForFilename(name), type) << name.value_or("(nothing)");
    }
}

// The type is taken from the raw name and the normalised name is stored afterwards, so an item can
// be called file.pdf and still be Unknown. The first literal is split after \x90 because d and f
// are hex digits and would otherwise be read as part of the escape.
TEST(PrintableContent, MakersStoreTheNameInFormKCButTypeItAsPassed) {
    // U+FB01 (the ligature fi) and a full-width p; the full-width full stop
    // hides ".pdf" from the type rules until the name is normalised.
    auto ligature = PrintableContent::contentWithDataFileNameUrlShouldRender(std::nullopt,
                                                                             "\xEF\xAC\x81le.\xEF\xBD\x90"
                                                                             "df",
                                                                             "/x/file.pdf", false);
    EXPECT_EQ(ligature->fileName(), "file.pdf");
    EXPECT_EQ(ligature->type(), Type::Unknown);

    auto fullStop = PrintableContent::contentWithDataFileNameUrlShouldRender(
        platform::dataFromString("%PDF"), "report\xEF\xBC\x8Epdf", "/x/report.pdf", true);
    EXPECT_EQ(fullStop->fileName(), "report.pdf");
    EXPECT_EQ(fullStop->type(), Type::Unknown);
    EXPECT_EQ(fullStop->url(), "/x/report.pdf");
    EXPECT_TRUE(fullStop->shouldRenderOnServer());
    EXPECT_EQ(fullStop->data(), platform::dataFromString("%PDF"));
    // A new item counts as Supported before any check has run, and its size stays 0 until a check
    // measures it.
    EXPECT_EQ(fullStop->isSupported(), ContentSupportState::Supported);
    EXPECT_EQ(fullStop->fileSize(), 0.0f);
    EXPECT_FALSE(fullStop->thumbnailPath());
    EXPECT_FALSE(fullStop->thumbnailImage());
    EXPECT_FALSE(fullStop->charset());

    // A type passed in wins over the name: the type rules alone would make HTML of a name ending
    // in .html.
    auto typed = PrintableContent::contentWithDataAndTypeOfTypeFileNameUrlShouldRender(
        std::nullopt, Type::EmailBody, "Email Message.html", "/x/m.html", false);
    EXPECT_EQ(typed->type(), Type::EmailBody);
    EXPECT_EQ(typed->fileName(), "Email Message.html");
}

// The cases go by the numeric values of the type, so reordering its enumerators would break them.
// Numbers outside the known range, such as -1 and 42, give no MIME type, just as 8 and 9 do.
TEST(PrintableContent, MimeTypes) {
    const std::vector<std::pair<int, std::optional<std::string>>> cases = {
        {0, "image/jpeg"},
        {1, "application/pdf"},
        {2, "text/plain"},
        {3, "application/msword"},
        {4, "application/vnd.ms-excel"},
        {5, "application/vnd.ms-powerpoint"},
        {6, "text/rtf"},
        {7, "text/html"},
        {8, std::nullopt},
        {9, std::nullopt},
        {-1, std::nullopt},
        {42, std::nullopt},
    };
    PrintableContent content;
    for (const auto& [type, mime] : cases) {
        content.setType(static_cast<Type>(type));
        EXPECT_EQ(content.getMimeType(), mime) << type;
    }
}

// An absent accepted list and an empty one differ: the absent one accepts nothing, while the empty
// one holds a single empty piece that matches names without an extension. The verdict and the
// state are separate fields because a passing check does not write the state.
struct SupportCase {
    const char* name;
    std::optional<std::string> accepted;
    std::optional<std::string> excluded;
    std::optional<double> maximumMegabytes;
    std::string fileName;
    std::size_t fileBytes;  // 0: no file stored
    bool supported;
    ContentSupportState state;
};

class PrintableContentSupport : public ContentFixture {
protected:
    // Only the two type lists and the maximum size are read from the case; its name, file and
    // expected results play no part here.
    std::shared_ptr<LMDirectory> directoryWith(const SupportCase& c) {
        auto directory = context_->insertNew<LMDirectory>();
        auto capability = context_->insertNew<Capability>();
        capability->setFileTypesSupported(c.accepted);
        capability->setExcludeFileTypesBeforeSubmit(c.excluded);
        capability->setJobMaximumFileSize(c.maximumMegabytes);
        directory->setCapabilities(capability);
        return directory;
    }

    std::shared_ptr<LMManagedObjectContext> context_ =
        DataModelService::sharedDataModelService().newPrivateContext();
};

// Lists are split at commas and compared with the extension, ignoring case. The results fit pieces
// that lose punctuation at their ends first and blanks second, once each: ".PDF" becomes "PDF",
// but in " .pdf" the blank protects the dot, which then stays and matches nothing. By the same
// steps " *" shrinks to an empty piece, so only a list that is exactly "*" accepts all types.
// Exclusions come first, then accepted types, then size.
TEST_F(PrintableContentSupport, ChecksExclusionsAcceptedTypesAndSize) {
    // The limit is given in units of 1024 * 1024 bytes and is inclusive: with 0.5 a file of 524288
    // bytes passes and one of 524289 fails.
    constexpr std::size_t MB = 1024 * 1024;
    const auto Ok = ContentSupportState::Supported;
    const auto Type1 = ContentSupportState::TypeNotAccepted;
    const auto Large = ContentSupportState::TooLarge;
    const std::vector<SupportCase> cases = {
        {"listed type, other case", "pdf,jpg", std::nullopt, std::nullopt, "a.PDF", 10, true, Ok},
        {"type not listed", "pdf,jpg", std::nullopt, std::nullopt, "a.png", 10, false, Type1},
        {"pieces are trimmed of blanks", " pdf , jpg ", std::nullopt, std::nullopt, "a.jpg", 10, true, Ok},
        {"a blank before the dot keeps the dot", " .pdf", std::nullopt, std::nullopt, "a.pdf", 10, false,
         Type1},
        {"a leading dot is punctuation", ".PDF", std::nullopt, std::nullopt, "a.pdf", 10, true, Ok},
        {"exactly * accepts all", "*", std::nullopt, std::nullopt, "a.xyz", 10, true, Ok},
        {"blank then * is an empty piece", " *", std::nullopt, std::nullopt, "a.xyz", 10, false, Type1},
        {"the empty piece accepts no extension", " *", std::nullopt, std::nullopt, "README", 10, true, Ok},
        {"no accepted list accepts nothing", std::nullopt, std::nullopt, std::nullopt, "a.pdf", 10, false,
         Type1},
        {"an empty accepted list takes a bare name", "", std::nullopt, std::nullopt, "README", 10, true, Ok},
        {"an empty accepted list refuses a.pdf", "", std::nullopt, std::nullopt, "a.pdf", 10, false, Type1},
        {"excluded before accepted", "*", "exe,pdf", std::nullopt, "a.PDF", 10, false, Type1},
        {"an empty exclusion list excludes bare names", "*", "", std::nullopt, "README", 10, false, Type1},
        {"an empty exclusion list lets a.pdf by", "*", "", std::nullopt, "a.pdf", 10, true, Ok},
        {"a trailing comma excludes bare names", "*", "exe,", std::nullopt, "Makefile", 10, false, Type1},
        {"the extension, not the type rules, is compared", "pdf", std::nullopt, std::nullopt, "scan.pdf.zip",
         10, false, Type1},
        {"exactly the maximum passes", "*", std::nullopt, 1.0, "a.pdf", MB, true, Ok},
        {"one byte over fails", "*", std::nullopt, 1.0, "a.pdf", MB + 1, false, Large},
        {"maximum 0 means no limit", "*", std::nullopt, 0.0, "a.pdf", 3 * MB, true, Ok},
        {"a missing file is size 0", "*", std::nullopt, 1.0, "a.pdf", 0, true, Ok},
        {"brackets are punctuation", "(pdf),jpg", std::nullopt, std::nullopt, "a.pdf", 10, true, Ok},
        {"line breaks are trimmed", "jpg,\npdf\r\n", std::nullopt, std::nullopt, "a.pdf", 10, true, Ok},
        {"a trailing blank shields the quote", "'pdf' ", std::nullopt, std::nullopt, "a.pdf", 10, false,
         Type1},
        {"case is ignored beyond ASCII", "ÉPS", std::nullopt, std::nullopt, "plan.éps", 10, true, Ok},
        {"only the text after the last dot", "tar", std::nullopt, std::nullopt, "a.tar.gz", 10, false, Type1},
        {"the last extension is compared", "gz", std::nullopt, std::nullopt, "a.tar.gz", 10, true, Ok},
        {"a name ending in a dot has no extension", "pdf,", std::nullopt, std::nullopt, "a.", 10, true, Ok},
        {"a leading dot starts the extension", "pdf", std::nullopt, std::nullopt, ".pdf", 10, true, Ok},
        {"* among others is an empty piece", "*,pdf", std::nullopt, std::nullopt, "a.png", 10, false, Type1},
        {"the other pieces still accept", "*,pdf", std::nullopt, std::nullopt, "a.pdf", 10, true, Ok},
        {"exclusions are trimmed the same way", "*", " .EXE", std::nullopt, "a.exe", 10, true, Ok},
        {"exclusions ignore case", "*", "bat, Exe", std::nullopt, "a.EXE", 10, false, Type1},
        {"a fraction of a megabyte: exactly", "*", std::nullopt, 0.5, "a.pdf", MB / 2, true, Ok},
        {"a fraction of a megabyte: one over", "*", std::nullopt, 0.5, "a.pdf", MB / 2 + 1, false, Large},
        {"size is checked after the types", "pdf", std::nullopt, 1.0, "a.pdf", 2 * MB, false, Large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = root_.path() / "files" / c.fileName;
        // Many cases share the name a.pdf. Without this removal the missing-file case would find
        // the 3 MB file of the case before it and fail its 1 MB limit. Removing a path that does
        // not exist is no error.
        std::filesystem::remove(path);
        if (c.fileBytes > 0) writeFile(path, c.fileBytes);
        // Each case needs a new item, because a pass would leave the failure state of an earlier
        // case standing.
        auto content =
            PrintableContent::contentWithDataFileNameUrlShouldRender(std::nullopt, c.fileName, path, false);
        // The check has to run before the state and size are read, since it is what sets them.
        EXPECT_EQ(content->isContentSupportedForDirectory(*directoryWith(c)), c.supported);
        EXPECT_EQ(content->isSupported(), c.state);
        // The size is measured once the type checks have passed.
        const bool typesPassed = c.supported || c.state == Large;
        // A size of 0 after a type failure shows that the file was not measured. The float
        // comparison is exact, as the largest size here, 3145728, is below 2^24.
        EXPECT_EQ(content->fileSize(), typesPassed ? static_cast<float>(c.fileBytes) : 0.0f);
    }
}

TEST_F(PrintableContentSupport, ADirectoryWithoutCapabilitiesRejectsAndAPassKeepsTheEarlierState) {
    writeFile(root_.path() / "a.pdf", 10);
    auto content = PrintableContent::contentWithDataFileNameUrlShouldRender(std::nullopt, "a.pdf",
                                                                            root_.path() / "a.pdf", false);
    // A directory with no capabilities set is treated as accepting no type.
    EXPECT_FALSE(content->isContentSupportedForDirectory(*context_->insertNew<LMDirectory>()));
    EXPECT_EQ(content->isSupported(), ContentSupportState::TypeNotAccepted);

    SupportCase open{"", "*", std::nullopt, std::nullopt, "a.pdf", 10, true, ContentSupportState::Supported};
    EXPECT_TRUE(content->isContentSupportedForDirectory(*directoryWith(open)));
    // The check passed, yet the state still tells of the earlier failure. Code that wants the
    // result of the latest check must use the returned value; only the size was refreshed.
    EXPECT_EQ(content->isSupported(), ContentSupportState::TypeNotAccepted);
    EXPECT_EQ(content->fileSize(), 10.0f);

    // Every failure writes its own state over the earlier one.
    writeFile(root_.path() / "a.pdf", 2 * 1024 * 1024);
    // The file size 0 in this case is not used; the check measures the 2 MB file written just
    // above.
    SupportCase small{"", "pdf", std::nullopt, 1.0, "a.pdf", 0, false, ContentSupportState::TooLarge};
    EXPECT_FALSE(content->isContentSupportedForDirectory(*directoryWith(small)));
    EXPECT_EQ(content->isSupported(), ContentSupportState::TooLarge);
    EXPECT_EQ(content->fileSize(), 2.0f * 1024 * 1024);
}

TEST_F(PrintableContentSupport, ACheckReadsTheDirectoryAsItIsNow) {
    // The item is checked against what the directory holds now, not against
    // what it held when the item met it first.
    writeFile(root_.path() / "a.pdf", 10);
    auto content = PrintableContent::contentWithDataFileNameUrlShouldRender(std::nullopt, "a.pdf",
                                                                            root_.path() / "a.pdf", false);
    SupportCase c{"", "pdf", std::nullopt, std::nullopt, "a.pdf", 10, true, ContentSupportState::Supported};
    auto directory = directoryWith(c);
    EXPECT_TRUE(content->isContentSupportedForDirectory(*directory));
    // The accepted list still holds pdf, so the new verdict can come only from the exclusion,
    // which is read again at each check and tested first.
    directory->Capabilities()->setExcludeFileTypesBeforeSubmit(std::string("PDF"));
    EXPECT_FALSE(content->isContentSupportedForDirectory(*directory));
    EXPECT_EQ(content->isSupported(), ContentSupportState::TypeNotAccepted);
}

class JobFolderTest : public ContentFixture {};

TEST_F(JobFolderTest, EveryCallMakesANewPrivateFolderInsidePrint) {
    // Print has to exist beforehand, because getPathForJob does not create it.
    std::filesystem::create_directories(print());
    auto first = PrintableContent::getPathForJob();
    auto second = PrintableContent::getPathForJob();
    EXPECT_NE(first, second);
    for (const auto& folder : {first, second}) {
        EXPECT_EQ(folder.parent_path(), print());
        // A UUID in its upper-case text form.
        EXPECT_TRUE(JobFolders::isJobFolderName(folder.filename().string())) << folder;
        // Lower-case hex letters are ruled out separately, which pins the upper-case form of the
        // name.
        EXPECT_EQ(folder.filename().string().find_first_of("abcdef"), std::string::npos) << folder;
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        // The mask keeps only the permission bits; 0700 lets the owner in and shuts out group and
        // others.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
}

// A missing Print raises no error, and the returned path looks like any other. A caller about to
// write there cannot tell from the path alone that the folder was not made.
TEST_F(JobFolderTest, WithoutPrintThePathIsAnsweredButNothingIsMade) {
    auto folder = PrintableContent::getPathForJob();
    EXPECT_EQ(folder.parent_path(), print());
    EXPECT_FALSE(std::filesystem::exists(print()));
}

TEST_F(JobFolderTest, AGivenUuidReusesItsFolderAndOtherTextsNameNone) {
    std::filesystem::create_directories(print());
    const std::string guid = "0F8E5C2A-1B3D-4E6F-8A9B-0C1D2E3F4A5B";
    auto folder = PrintableContent::getPathForJobWithGuid(guid);
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, print() / guid);
    writeFile(*folder / "kept.pdf", 3);
    // Asking again for the same UUID gives the same path and leaves the files already in the
    // folder untouched.
    EXPECT_EQ(PrintableContent::getPathForJobWithGuid(guid), folder);
    EXPECT_TRUE(std::filesystem::exists(*folder / "kept.pdf"));

    // Length alone does not decide: three of these texts have the 36 characters of a UUID but hold
    // a slash or dots in place of a hyphen or hex digit. The result becomes a path below Print, so
    // separators and ".." must be refused.
    for (const char* bad : {"", "..", "../Library", "a/b", "/tmp", "0F8E5C2A-1B3D-4E6F-8A9B-0C1D2E3F4A5",
                            "0F8E5C2A-1B3D-4E6F-8A9B-0C1D2E3F4A5/", "0F8E5C2A/1B3D-4E6F-8A9B-0C1D2E3F4A5B",
                            "..8E5C2A-1B3D-4E6F-8A9B-0C1D2E3F4A5B"}) {
        EXPECT_FALSE(PrintableContent::getPathForJobWithGuid(bad)) << bad;
    }
    // Counts the direct children of Print only, so kept.pdf is not included. The one entry is the
    // valid folder; the refused texts left nothing here.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(print()), std::filesystem::directory_iterator()),
        1);
}

}  // namespace
}  // namespace lumora
