// A downloaded message of any bytes, decoded from its file and walked into
// its page and part files, as a POP3 download does.
//
// What must hold: the walk ends normally or with the decoder's failure;
// "body.html" is written in the message's folder; every part's file lies
// directly inside its own job folder under Print/ under a plain name; the
// body texts are valid UTF-8 and the page declares a charset name; a part
// kept in memory is one a body text referred to when it was met; the MHT of the result has no
// header line broken by what the message carried.
#include <filesystem>
#include <string>

#include "Email/Decoding/MessageDecoding.h"
#include "Email/Decoding/MessageRenditions.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Mail/MimeCharset.h"
#include "Platform/Mail/MimeDecoder.h"
#include "Sources/Model/PrintableContent.h"
#include "fuzz/FuzzSupport.h"

namespace lumora::fuzz {
namespace {

bool isValidText(const std::string& text) {
    return platform::isValidUtf8(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void checkWalk(const DecodingMessage& message, const std::filesystem::path& printFolder) {
    require(std::filesystem::is_regular_file(message.filePath / "body.html"), "body.html is written");
    require(message.text && isValidText(*message.text), "the page text is valid UTF-8");
    require(!message.originalText || isValidText(*message.originalText), "originalText is valid UTF-8");
    require(message.charset.has_value(), "the walk sets a charset");
    const auto declared = message.text->find("charset=");
    require(declared != std::string::npos, "the page declares a charset");
    const std::string name =
        message.text->substr(declared + 8, message.text->find('"', declared) - declared - 8);
    require(platform::MimeCharset::isCharsetName(name), "the page declares a charset name", name);
    for (const DecodedAttachment& part : message.attachments) {
        require(part.fileName && !part.fileName->empty() && *part.fileName != "." && *part.fileName != ".." &&
                    part.fileName->find('/') == std::string::npos && part.fileName->size() <= 255,
                "a part's file name is a plain name", part.fileName.value_or("(none)"));
        require(part.filePath.parent_path() == printFolder, "a part's folder is a job folder",
                part.filePath.string());
        require(std::filesystem::is_regular_file(part.filePath / *part.fileName), "a part's file exists");
        require(part.multipartMode == "related", "every decoded part is related");
        // (A later body text may replace the one that referred to it.)
        require(part.data.empty() || !part.cid.empty(), "only a part the body refers to is kept in memory",
                part.cid);
    }
    std::vector<MhtPart> parts;
    for (const DecodedAttachment& part : message.attachments) {
        parts.push_back({part.multipartMode, part.cid, part.contentType, &part.data, part.base64data});
    }
    const auto mht = MessageRenditions::mht(message.originalText.value_or(""), message.charset, parts,
                                            "00000000-0000-0000-0000-000000000000");
    require(mht.has_value(), "a body gives an MHT document");
    // After the body: only boundaries, whole header lines and Base64.
    const std::string& body = message.originalText.value_or("");
    const auto bodyAt = mht->find("\n\n", mht->find("Content-Type: text/html")) + 2;
    require(mht->compare(bodyAt, body.size(), body) == 0, "the MHT carries the body unchanged");
    std::size_t at = bodyAt + body.size() + 1;
    while (at < mht->size()) {
        const auto lineEnd = mht->find('\n', at);
        require(lineEnd != std::string::npos, "the MHT ends with a line end");
        const std::string line = mht->substr(at, lineEnd - at);
        const bool boundary = line.starts_with("--00000000-0000-0000-0000-000000000000");
        const bool header = line.starts_with("Content-ID: ") || line.starts_with("Content-Type: ") ||
                            line == "Content-Transfer-Encoding: base64";
        const bool payload =
            line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") ==
            std::string::npos;
        require(line.empty() || boundary || payload ||
                    (header && line.find_first_of(std::string("\r\0", 2)) == std::string::npos),
                "a line after the MHT's body is a boundary, a whole header or Base64", line);
        at = lineEnd + 1;
    }
}

}  // namespace
}  // namespace lumora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumora;
    using namespace lumora::fuzz;
    static const bool resourcesSet = [] {
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_RESOURCES));
        return true;
    }();
    (void)resourcesSet;
    // The shell makes the job files' folder at launch.
    const std::filesystem::path printFolder = platform::FileManagerPaths::libraryDirectory() / "Print";
    std::filesystem::create_directories(printFolder);
    const auto messageFolder = PrintableContent::makePathForJob();
    require(messageFolder.has_value(), "a job folder can be made");
    const auto raw = *messageFolder / "body.dat";
    require(!platform::AtomicFile::write(raw, textOf(data, size)), "the message file is written");

    platform::MimeDecoder decoder;
    decoder.setMessageFile(raw);
    bool decoded = false;
    DecodingMessage message;
    message.from = "\"Sender\" <s@example.org>";
    message.subject = "fuzz";
    message.filePath = *messageFolder;
    try {
        decoder.decode();
        decoded = true;
        MessageDecoding::mimeDecodeMessage(message, decoder);
    } catch (const platform::MimeError&) {
        // A failure with a text is an answer; the download reports it.
        decoded = false;
    }
    if (decoded) {
        checkWalk(message, printFolder);
    }
    std::error_code ignored;
    std::filesystem::remove_all(printFolder, ignored);
    return 0;
}
