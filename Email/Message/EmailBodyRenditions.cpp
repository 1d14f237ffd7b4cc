/*
 * Wraps a message's fetched page as a printable item and, on request, writes an MHT file beside it
 * as a second item. The HTML item is made first and stays in the result whatever happens later, so
 * each early return for a failed MHT leaves html set and mht null, with the outcome telling why.
 */
#include "Email/Message/EmailBodyRenditions.h"

#include "App/Kit/Screens/DirectoryTypes.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Mail/MimeCharset.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/LMDirectory.h"

namespace lumora {

namespace {

std::shared_ptr<PrintableContent> bodyItem(const std::string& name, const std::filesystem::path& file,
                                           bool onServer, const std::optional<std::string>& charset) {
    // No data is passed, only the file's path, so the file has to outlive the item.
    auto item = PrintableContent::contentWithDataAndTypeOfTypeFileNameUrlShouldRender(
        std::nullopt, PrintableContentType::EmailBody, name, file, onServer);
    item->setCharset(charset);
    // The name alone would make the HTML form an HTML file; both forms are
    // the mail body to the destinations.
    item->setType(PrintableContentType::EmailBody);
    return item;
}

}  // namespace

// Searches the whole path, case-sensitively, so a folder name holding ".html" matches too.
bool EmailBodyRenditions::isBodyPage(const std::filesystem::path& file) {
    return file.string().find(".html") != std::string::npos;
}

bool EmailBodyRenditions::enterpriseAccountActivated() {
    auto directory = DataAccessHelper::getDirectoryOfType(kEnterpriseDirectoryType);
    // No enterprise directory counts as not activated.
    return directory && isAccountActivated(directory->UserAccount());
}

EmailBodyRenditions::Result EmailBodyRenditions::build(const std::filesystem::path& bodyFile,
                                                       const std::optional<std::string>& charset,
                                                       const EmailMessage& message, bool withMht) {
    Result result;
    result.html = bodyItem(kHtmlName, bodyFile, true, charset);
    if (!withMht) return result;

    const auto text = message.getMHT();
    if (!text) {
        result.outcome = Outcome::NoMht;
        return result;
    }
    // The text is encoded by the message's own charset, while the items carry the charset
    // parameter; the two may differ.
    const std::string encodingName = message.charset.value_or("UTF-8");
    const auto encoding = platform::MimeCharset::encodingForName(encodingName);
    // Zero is the lookup's answer for an unknown name; stopping here means no folder is made.
    if (encoding == 0) {
        result.outcome = Outcome::UnknownCharset;
        return result;
    }
    // A file that is not there, or not whole, is no rendition: no item may
    // name it.
    const auto bytes = platform::MimeCharset::encode(*text, encoding);
    const auto folder = PrintableContent::makePathForJob();
    if (!bytes || !folder) {
        result.outcome = Outcome::NoMht;
        return result;
    }
    const auto file = *folder / kMhtName;
    // A true result means the write failed. The job folder is then removed if empty, and an error
    // in that removal is swallowed so that the caller still gets NoMht.
    if (platform::AtomicFile::write(file, *bytes)) {
        std::error_code ignored;
        std::filesystem::remove(*folder, ignored);
        result.outcome = Outcome::NoMht;
        return result;
    }
    result.mht = bodyItem(kMhtName, file, false, charset);
    return result;
}

}  // namespace lumora
