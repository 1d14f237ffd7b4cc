#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Platform/Foundation/Data.h"

namespace platform {

// A person of the device's address book, as a screen builds one to offer
// it: the fields a location's contact carries. Plain value.
struct PersonRecord {
    std::optional<std::string> nickname;
    std::optional<std::string> organization;
    std::optional<std::string> mobileNumber;
    // PNG bytes.
    std::optional<Data> image;
    // With its label ("email").
    std::optional<std::string> email;
    std::string emailLabel = "email";
    std::optional<std::string> workStreet;
};

// The address book: "Contacts" under the data root, one vCard 4.0 file per
// person added. Main thread.
class AddressBook {
public:
    AddressBook() = delete;

    // The record as vCard 4.0 text (RFC 6350): values escaped (backslash,
    // comma, semicolon, line breaks), lines folded at 75 octets without
    // splitting a UTF-8 character, CRLF line ends.
    static std::string vCardText(const PersonRecord& person);
    // Writes the record into the folder under a name made from its nickname
    // (reduced to a safe file name, ".vcf" added; a name taken gets " 2",
    // " 3", ...). The written file's path, or nothing when it failed.
    static std::optional<std::filesystem::path> addPerson(const PersonRecord& person);
    static std::filesystem::path contactsDirectory();
    // The last file addPerson wrote in this run; nothing before the first.
    static std::optional<std::filesystem::path> lastWritten();
};

}  // namespace platform
