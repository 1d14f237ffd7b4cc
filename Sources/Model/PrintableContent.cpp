/*
 * Builds printable items from optional bytes, a name and a path, makes the job folders files are
 * stored in, and checks an item against what a directory accepts. Both factory methods end in the
 * one that takes a type; the other first derives it from the name through an ordered rule table.
 * The support check compares the stored name's extension with the directory's lists, then looks at
 * the size, so it needs a measured size unless it measures itself. The state shared between items
 * is one atomic counter of size reads.
 */
#include "Sources/Model/PrintableContent.h"

#include <array>
#include <atomic>
#include <utility>
#include <vector>

#include "Platform/Foundation/UnicodeText.h"
#include "Services/DataModel/Capability.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Helpers/JobFolders.h"
#include "Services/Helpers/StringHelper.h"
#include "Services/Tasks/Executor/Task.h"

namespace lumora {
namespace {

// A rule with fewer than six texts leaves the remaining slots empty. typeForFilename skips those,
// so a blank slot can never decide the type.
struct TypeRule {
    std::array<std::string_view, 6> texts;
    PrintableContentType type;
};

// Order matters: the first text found decides ("x.doc.pdf" is a document).
constexpr std::array<TypeRule, 8> kTypeRules{{
    {{".xls", ".xlt"}, PrintableContentType::MicrosoftExcel},
    {{".doc", ".dot"}, PrintableContentType::MicrosoftWord},
    {{".rtf"}, PrintableContentType::RichText},
    {{".txt"}, PrintableContentType::PlainText},
    {{".ppt", ".pps", ".pot"}, PrintableContentType::MicrosoftPowerpoint},
    {{".htm"}, PrintableContentType::HTML},
    {{".pdf"}, PrintableContentType::PDF},
    {{".jpg", ".jpe", ".bmp", ".png", ".gif", ".tif"}, PrintableContentType::Image},
}};

// The text after the last "." of the name's last path element; empty when
// there is none.
std::string pathExtension(const std::string& fileName) {
    // The folder part is cut off first, so that a dot in a folder name is not taken for the
    // file's: "a.b/c" gives an empty text, "a.b/c.tar.gz" gives "gz". The dot itself is not part
    // of the answer, and a name ending in a dot also gives an empty text.
    const auto slash = fileName.rfind('/');
    const std::string last = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const auto dot = last.rfind('.');
    return dot == std::string::npos ? std::string() : last.substr(dot + 1);
}

// The pieces of a comma-separated list, each trimmed of punctuation and then
// of white space. A list always has one piece more than it has commas.
std::vector<std::string> listPieces(const std::string& list) {
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    while (true) {
        // The loop ends only after a piece without a following comma was stored, so "pdf,doc,"
        // gives "pdf", "doc" and an empty piece, and an empty list gives one empty piece. After a
        // final comma, start equals the list's length, which find and substr both accept.
        const auto comma = list.find(',', start);
        const std::string piece =
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        pieces.push_back(
            StringHelper::stringByTrimmingWhiteSpaces(platform::UnicodeText::trimmingPunctuation(piece)));
        if (comma == std::string::npos) return pieces;
        start = comma + 1;
    }
}

// Relaxed: a count for checks, ordering nothing.
std::atomic<std::uint64_t> fileSizeReadCount{0};

// A missing list names nothing. A piece must equal the whole extension apart from case: "doc" does
// not cover "docx", unlike typeForFilename, which looks for a part of the name.
bool listNames(const std::optional<std::string>& list, const std::string& extension) {
    if (!list) return false;
    for (const auto& piece : listPieces(*list)) {
        if (platform::UnicodeText::equalsIgnoringCase(piece, extension)) return true;
    }
    return false;
}

}  // namespace

std::shared_ptr<PrintableContent> PrintableContent::contentWithDataFileNameUrlShouldRender(
    std::optional<platform::Data> data, const std::string& fileName, std::filesystem::path url,
    bool shouldRender) {
    return contentWithDataAndTypeOfTypeFileNameUrlShouldRender(std::move(data), typeForFilename(fileName),
                                                               fileName, std::move(url), shouldRender);
}

std::shared_ptr<PrintableContent> PrintableContent::contentWithDataAndTypeOfTypeFileNameUrlShouldRender(
    std::optional<platform::Data> data, PrintableContentType type, const std::string& fileName,
    std::filesystem::path url, bool shouldRender) {
    auto content = std::make_shared<PrintableContent>();
    content->setData(std::move(data));
    content->setType(type);
    // The support check takes the extension from this stored name, not from the name as passed in.
    // Form KC turns full-width letters into plain ones, so a full-width "PDF" ending is compared
    // there as ordinary letters.
    content->setFileName(platform::UnicodeText::compatibilityComposed(fileName));
    content->setUrl(std::move(url));
    content->setShouldRenderOnServer(shouldRender);
    return content;
}

PrintableContentType PrintableContent::typeForFilename(const std::optional<std::string>& fileName) {
    if (!fileName) return PrintableContentType::Unknown;
    for (const auto& rule : kTypeRules) {
        for (std::string_view text : rule.texts) {
            // Finding the text anywhere lets one short entry cover longer extensions:
            // "report.docx" passes the Excel rule and is caught by ".doc", and "photo.jpeg" is
            // caught by ".jpe". The rule order outweighs the position in the name, so
            // "notes.pdf.txt" and "notes.txt.pdf" are both plain text.
            if (!text.empty() && platform::UnicodeText::containsIgnoringCase(*fileName, text))
                return rule.type;
        }
    }
    return PrintableContentType::Unknown;
}

std::filesystem::path PrintableContent::getPathForJob() {
    // A fresh UUID is always a job folder's name.
    return *getPathForJobWithGuid(StringHelper::GetUUID());
}

std::optional<std::filesystem::path> PrintableContent::makePathForJob() {
    // Dereferenced without a test, which relies on jobFolderPath accepting the text that GetUUID
    // makes, as getPathForJob does.
    auto folder = *JobFolders::jobFolderPath(StringHelper::GetUUID());
    // A folder already there would not be this call's to remove on failure.
    if (JobFolders::makeFolder(folder) != JobFolders::Making::Made) return std::nullopt;
    return folder;
}

std::optional<std::filesystem::path> PrintableContent::getPathForJobWithGuid(std::string_view guid) {
    auto folder = JobFolders::jobFolderPath(guid);
    // Refused before makeFolder is reached, so a text that is no UUID creates nothing on disk.
    if (!folder) return std::nullopt;
    // A failure is left for the writer of the file to notice.
    (void)JobFolders::makeFolder(*folder);
    return folder;
}

std::optional<std::string> PrintableContent::getMimeType() const {
    switch (type()) {
        // One answer serves all picture files, because the type does not keep which of the picture
        // extensions was found.
        case PrintableContentType::Image:
            return "image/jpeg";
        case PrintableContentType::PDF:
            return "application/pdf";
        case PrintableContentType::PlainText:
            return "text/plain";
        case PrintableContentType::MicrosoftWord:
            return "application/msword";
        case PrintableContentType::MicrosoftExcel:
            return "application/vnd.ms-excel";
        case PrintableContentType::MicrosoftPowerpoint:
            return "application/vnd.ms-powerpoint";
        case PrintableContentType::RichText:
            return "text/rtf";
        case PrintableContentType::HTML:
            return "text/html";
        default:
            return std::nullopt;
    }
}

void PrintableContent::measureFileSize() {
    fileSizeReadCount.fetch_add(1, std::memory_order_relaxed);
    // Measured as the file manager measures stored files (0 for none); the
    // file manager itself lives in the application layer above this one.
    setFileSize(static_cast<double>(Task::getFileSize(url())));
}

std::uint64_t PrintableContent::fileSizeReads() {
    return fileSizeReadCount.load(std::memory_order_relaxed);
}

std::vector<std::string> PrintableContent::fileTypeListPieces(const std::string& list) {
    return listPieces(list);
}

std::string PrintableContent::fileNameExtension(const std::string& fileName) {
    return pathExtension(fileName);
}

// The first refusal decides: an excluded type is turned away even when the accepted list is "*",
// and the size is looked at last, so a refused type costs no file read.
bool PrintableContent::isContentSupportedForDirectory(const LMDirectory& directory, SizeReading size) {
    const std::string extension = pathExtension(fileName());

    auto capability = directory.Capabilities();
    if (capability && listNames(capability->ExcludeFileTypesBeforeSubmit(), extension)) {
        setIsSupported(ContentSupportState::TypeNotAccepted);
        return false;
    }

    capability = directory.Capabilities();
    auto accepted = capability ? capability->FileTypesSupported() : std::nullopt;
    // The wildcard counts only when it is the entire list; any longer text is compared piece by
    // piece. Without a capability or a list, both tests fail and the item is refused.
    if (!(accepted && *accepted == "*") && !listNames(accepted, extension)) {
        setIsSupported(ContentSupportState::TypeNotAccepted);
        return false;
    }

    // With AsMeasured the caller must have called measureFileSize before. An item never measured
    // still has size 0 and passes whatever positive limit is set.
    if (size == SizeReading::Measure) measureFileSize();
    capability = directory.Capabilities();
    const float maximum =
        capability ? static_cast<float>(capability->jobMaximumFileSize().value_or(0)) : 0.0f;
    // A limit of 0 stands for no limit, as does a missing capability or value. The comparison is
    // strict: with a limit of 10, a file of 10,485,760 bytes is exactly 10 and passes, while one
    // byte more is refused.
    if (maximum != 0.0f && fileSize() / 1024.0 / 1024.0 > maximum) {
        setIsSupported(ContentSupportState::TooLarge);
        return false;
    }
    return true;
}

}  // namespace lumora
