#include "Platform/UI/PersonRecord.h"

#include <system_error>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/SafeFileName.h"
#include "Platform/UI/MainThreadCheck.h"

namespace platform {

namespace {

constexpr std::size_t kVCardLineOctets = 75;
// Enough tries for any real address book; past it the add fails rather
// than loop.
constexpr int kVCardNameTries = 1000;

std::optional<std::filesystem::path>& lastVCardFile() {
    static std::optional<std::filesystem::path> last;
    return last;
}

// RFC 6350 3.4: a text value escapes backslash, comma, semicolon and line
// breaks, so that a value from outside can add no property or parameter.
std::string vCardEscaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case ',':
                out += "\\,";
                break;
            case ';':
                out += "\\;";
                break;
            case '\r':
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
                out += "\\n";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                // Other control characters have no place in a content line.
                if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out.push_back(c);
        }
    }
    return out;
}

// A content line folded at 75 octets (a continuation starts with a blank),
// never inside a UTF-8 sequence.
void appendFolded(std::string& out, const std::string& line) {
    std::size_t start = 0;
    std::size_t limit = kVCardLineOctets;
    while (line.size() - start > limit) {
        std::size_t cut = start + limit;
        while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        out.append(line, start, cut - start);
        out += "\r\n ";
        start = cut;
        limit = kVCardLineOctets - 1;
    }
    out.append(line, start, std::string::npos);
    out += "\r\n";
}

}  // namespace

std::string AddressBook::vCardText(const PersonRecord& person) {
    std::string out;
    appendFolded(out, "BEGIN:VCARD");
    appendFolded(out, "VERSION:4.0");
    // FN is required; the nickname is the only name a location has.
    appendFolded(out, "FN:" + vCardEscaped(person.nickname.value_or("")));
    if (person.nickname) appendFolded(out, "NICKNAME:" + vCardEscaped(*person.nickname));
    if (person.organization) appendFolded(out, "ORG:" + vCardEscaped(*person.organization));
    if (person.mobileNumber)
        appendFolded(out, "TEL;TYPE=\"cell,voice\";VALUE=text:" + vCardEscaped(*person.mobileNumber));
    if (person.email) {
        // The label is a parameter value: quoted, without the characters
        // that would end it.
        std::string label;
        for (char c : person.emailLabel)
            if (c != '"' && c != '\r' && c != '\n' && static_cast<unsigned char>(c) >= 0x20)
                label.push_back(c);
        appendFolded(out, "EMAIL;LABEL=\"" + label + "\":" + vCardEscaped(*person.email));
    }
    // ADR: post office box; extended address; street; locality; region;
    // postal code; country.
    if (person.workStreet) appendFolded(out, "ADR;TYPE=work:;;" + vCardEscaped(*person.workStreet) + ";;;;");
    if (person.image && !person.image->empty())
        appendFolded(out, "PHOTO:data:image/png;base64," + Base64::encode(*person.image));
    appendFolded(out, "END:VCARD");
    return out;
}

std::filesystem::path AddressBook::contactsDirectory() {
    return FileManagerPaths::dataRoot() / "Contacts";
}

std::optional<std::filesystem::path> AddressBook::addPerson(const PersonRecord& person) {
    assertMainThread();
    const auto folder = contactsDirectory();
    if (FileManagerPaths::createPrivateDirectory(folder)) return std::nullopt;
    const std::string base = safeFileName(person.nickname.value_or(""), "contact");
    const std::string text = vCardText(person);
    for (int n = 1; n <= kVCardNameTries; ++n) {
        const std::string name = n == 1 ? base + ".vcf" : base + " " + std::to_string(n) + ".vcf";
        // The suffix may make a long name too long: cut the base again.
        const auto path = folder / safeFileName(name, "contact.vcf");
        const auto failed = AtomicFile::create(path, text);
        if (!failed) {
            lastVCardFile() = path;
            return path;
        }
        if (failed->code != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> AddressBook::lastWritten() {
    return lastVCardFile();
}

}  // namespace platform
