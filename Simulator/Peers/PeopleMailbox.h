#pragma once

#include <string>
#include <vector>

namespace lumora::peers {

// One message of a mailbox: its file name in the Maildir and its text.
struct MailboxMessage {
    std::string name;
    std::string content;
};

// A mailbox a person can look through, oldest first, kPeopleMailboxSize
// messages: filler notes for paging, then a plain note, an HTML letter with
// two inline pictures, a message with a plain and an HTML body and a PDF
// report, and one with office documents and a picture attached (newest).
// Real bytes throughout: the pictures are PNGs, the report a one-page PDF.
inline constexpr int kPeopleMailboxSize = 60;
std::vector<MailboxMessage> peopleMailbox();

// Standard base64 with line breaks every 76 characters, as mail carries it.
std::string mailBase64(const std::string& bytes);

}  // namespace lumora::peers
