#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::mail {

// One value of an IMAP reply: NIL, an atom or number, a string (quoted or
// literal), or a parenthesised list.
struct ImapValue {
    enum class Kind { Nil, Atom, String, List };
    Kind kind = Kind::Nil;
    std::string text{};
    std::vector<ImapValue> items{};

    bool isNil() const { return kind == Kind::Nil; }
    bool isList() const { return kind == Kind::List; }
    // The text of an atom or string; nothing for NIL and lists.
    std::optional<std::string> string() const;
};

// Limits that hold whatever a server sends.
inline constexpr int kImapMaxDepth = 32;
inline constexpr std::size_t kImapMaxItems = 10000;

// The values of one whole reply as it came off the wire (lines with their
// CR LF and literals "{n}" CR LF followed by n bytes). Never reads past a
// literal's bytes or the end of the text; a list nested deeper than
// kImapMaxDepth is read over and stands as NIL; nothing when the text is
// not a well-formed sequence of values within the item cap.
std::optional<std::vector<ImapValue>> parseImapValues(std::string_view wire);

struct ImapAddress {
    std::optional<std::string> name{};
    std::optional<std::string> mailbox{};
    std::optional<std::string> host{};
    // "mailbox@host", or what of it there is.
    std::string address() const;
};

struct ImapEnvelope {
    std::optional<std::string> date{};
    std::optional<std::string> subject{};
    std::vector<ImapAddress> from{};
    std::vector<ImapAddress> to{};
    std::vector<ImapAddress> cc{};
    std::vector<ImapAddress> bcc{};
    std::optional<std::string> messageId{};
};

// One leaf part of a body structure, as the message-part event reports it.
struct ImapPart {
    std::string partId{};  // "1", "1.2", ...
    std::uint64_t size = 0;
    std::string contentType{};  // lower case "type/subtype"
    std::optional<std::string> fileName{};
    std::optional<std::string> contentId{};
    // The body parameters as quoted pairs: "charset" "utf-8" "name" "a.txt"
    std::string parameters{};
    // The subtype of the multipart the part sits in ("mixed",
    // "alternative", "related", ...); empty for a message of one part.
    std::string multipartMode{};
    std::string encoding{};
    std::optional<std::string> disposition{};
};

// One "* n FETCH (...)" reply.
struct ImapFetch {
    std::uint32_t sequence = 0;
    std::optional<std::string> uid{};
    std::optional<std::uint64_t> size{};
    std::optional<ImapEnvelope> envelope{};
    std::vector<ImapPart> parts{};
    bool hasBodyStructure = false;
    // The body structure came but could not be read (parts left empty).
    bool bodyStructureUnreadable = false;
    // BODY[...] sections that came as values (not streamed): name, text.
    std::vector<std::pair<std::string, std::optional<std::string>>> sections{};
};

// Reads the values after "* n FETCH"; nothing when the reply is another one
// or malformed. A body structure nested deeper than kImapMaxDepth (or
// otherwise unreadable) gives no parts and bodyStructureUnreadable; the
// reply's other items are still read.
std::optional<ImapFetch> parseImapFetch(std::string_view wire);

// A string as IMAP sends it: a quoted string for plain text, nothing for
// text with CR, LF or NUL (a literal would be needed, and credentials and
// names of this system never need one).
std::optional<std::string> imapQuoted(std::string_view text);

}  // namespace platform::mail
