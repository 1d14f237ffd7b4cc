/*
 * Turns the text of one IMAP server reply into a tree of values, then reads a FETCH reply out of
 * that tree. ValueParser walks the text once with a single cursor and knows only syntax: atoms,
 * strings, literals and nested lists. The static helpers after it give list positions their
 * meaning, as envelope fields, addresses or body parts. parseImapFetch joins the two stages, so
 * its field readers work on finished values and not on wire text. Absence is carried as nullopt
 * throughout, which keeps a NIL field distinct from an empty string. imapQuoted works in the other
 * direction and writes a string for sending.
 */
#include "Platform/Mail/ImapResponse.h"

#include <cctype>
#include <charconv>

#include "Platform/Foundation/AsciiText.h"
#include "Platform/Mail/MimeParameters.h"

namespace platform::mail {

std::optional<std::string> ImapValue::string() const {
    if (kind == Kind::Atom || kind == Kind::String) return text;
    return std::nullopt;
}

namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           platform::asciiLowercased(std::string(a)) == platform::asciiLowercased(std::string(b));
}

// The sub-parsers share pos_: each is entered with the cursor on the value's first character and,
// on success, leaves it just past the last one. A nullopt from any of them ends the whole parse,
// so the cursor needs no rewinding. The parser holds only a view, so the text must outlive it.
class ValueParser {
public:
    explicit ValueParser(std::string_view wire) : s_(wire) {}

    // Empty or blank input gives an empty vector, not a failure. A closing parenthesis at this
    // level has no opening one, so the reply is malformed.
    std::optional<std::vector<ImapValue>> all() {
        std::vector<ImapValue> out;
        for (;;) {
            skipSpace();
            if (pos_ >= s_.size()) return out;
            if (s_[pos_] == ')') return std::nullopt;
            auto v = value(0);
            // count_ runs over the whole reply, not per list, and a list counts besides its
            // members: (a b) adds three. Many small lists therefore reach the cap just as one long
            // list does.
            if (!v || ++count_ > kImapMaxItems) return std::nullopt;
            out.push_back(std::move(*v));
        }
    }

private:
    void skipSpace() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\r' || s_[pos_] == '\n')) ++pos_;
    }

    std::optional<ImapValue> value(int depth) {
        skipSpace();
        if (pos_ >= s_.size()) return std::nullopt;
        const char c = s_[pos_];
        if (c == '(') return list(depth + 1);
        if (c == '"') return quoted();
        if (c == '{') return literal();
        if (c == ')') return std::nullopt;
        return atom();
    }

    std::optional<ImapValue> list(int depth) {
        // Top-level values start at depth 0, so the outermost list has depth 1 and the first one
        // skipped is at depth 33. The check stands before the cursor moves because skippedList
        // must see the opening parenthesis itself.
        if (depth > kImapMaxDepth) return skippedList();
        ++pos_;
        ImapValue v;
        v.kind = ImapValue::Kind::List;
        for (;;) {
            skipSpace();
            if (pos_ >= s_.size()) return std::nullopt;
            if (s_[pos_] == ')') {
                ++pos_;
                return v;
            }
            auto item = value(depth);
            if (!item || ++count_ > kImapMaxItems) return std::nullopt;
            v.items.push_back(std::move(*item));
        }
    }

    // A list nested past the cap is read over to its end (strings and
    // literals inside included) and stands as NIL: what is around it can
    // still be read. Nothing when it does not end.
    std::optional<ImapValue> skippedList() {
        // The first character read is the list's own opening parenthesis, so open is at least 1
        // before any decrement and cannot wrap. For ((a) b) it goes 1, 2, 1, 0 and stops at the
        // outer end.
        std::size_t open = 0;
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            // Strings and literals are consumed by their own parsers, since a parenthesis inside
            // them is data and would upset the count.
            if (c == '"') {
                if (!quoted()) return std::nullopt;
                continue;
            }
            if (c == '{') {
                if (!literal()) return std::nullopt;
                continue;
            }
            ++pos_;
            if (c == '(') {
                ++open;
            } else if (c == ')' && --open == 0) {
                return ImapValue{};
            }
        }
        return std::nullopt;
    }

    // A backslash makes the next character plain data, so "a\"b" on the wire yields a"b. A bare CR
    // or LF, or the end of the text before the closing quote, fails the parse.
    std::optional<ImapValue> quoted() {
        ++pos_;
        ImapValue v;
        v.kind = ImapValue::Kind::String;
        while (pos_ < s_.size()) {
            const char c = s_[pos_++];
            if (c == '"') return v;
            if (c == '\\') {
                if (pos_ >= s_.size()) return std::nullopt;
                v.text += s_[pos_++];
            } else if (c == '\r' || c == '\n') {
                return std::nullopt;
            } else {
                v.text += c;
            }
        }
        return std::nullopt;
    }

    std::optional<ImapValue> literal() {
        ++pos_;
        std::uint64_t n = 0;
        const auto start = pos_;
        while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
            // Checked before each multiplication, this keeps n near the text's size, so a long run
            // of digits is refused before it can overflow.
            if (n > s_.size()) return std::nullopt;
            n = n * 10 + static_cast<unsigned>(s_[pos_] - '0');
            ++pos_;
        }
        if (pos_ == start) return std::nullopt;
        if (pos_ < s_.size() && s_[pos_] == '+') ++pos_;
        if (s_.substr(pos_, 3) != "}\r\n") return std::nullopt;
        pos_ += 3;
        // Comparing against what remains, instead of adding n to pos_, avoids overflow; pos_ is
        // within the text here, so the subtraction cannot wrap. With {3} CR LF abc, n is 3 and
        // three bytes remain, which just fits.
        if (n > s_.size() - pos_) return std::nullopt;
        ImapValue v;
        v.kind = ImapValue::Kind::String;
        v.text.assign(s_.substr(pos_, static_cast<std::size_t>(n)));
        pos_ += static_cast<std::size_t>(n);
        return v;
    }

    std::optional<ImapValue> atom() {
        ImapValue v;
        v.kind = ImapValue::Kind::Atom;
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (c == ' ' || c == '(' || c == ')' || c == '\r' || c == '\n' || c == '"' || c == '{') break;
            // The bracketed piece is copied whole, so its spaces and parentheses do not end the
            // atom. The loop then goes on, and anything directly after the bracket joins the same
            // atom.
            if (c == '[') {
                // A section name such as BODY[HEADER.FIELDS (TO)] is one atom.
                const auto close = s_.find(']', pos_);
                if (close == std::string_view::npos) return std::nullopt;
                const auto inner = s_.substr(pos_, close + 1 - pos_);
                if (inner.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
                v.text.append(inner);
                pos_ = close + 1;
                continue;
            }
            v.text += c;
            ++pos_;
        }
        if (v.text.empty()) return std::nullopt;
        // Only an unquoted NIL becomes the Nil kind; the quoted string "NIL" comes through
        // quoted() and stays text.
        if (equalsNoCase(v.text, "NIL")) {
            v.kind = ImapValue::Kind::Nil;
            v.text.clear();
        }
        return v;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    std::size_t count_ = 0;
};

// The whole atom must be digits that fit 64 bits: 12a, -1 and an overflowing value all give
// nothing, as does a quoted "12".
std::optional<std::uint64_t> number(const ImapValue& v) {
    if (v.kind != ImapValue::Kind::Atom) return std::nullopt;
    std::uint64_t n = 0;
    const auto* end = v.text.data() + v.text.size();
    auto [ptr, ec] = std::from_chars(v.text.data(), end, n);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return n;
}

// The pointer refers into the list and is valid only while that list lives unchanged. A position
// past the end gives null, so short lists read as missing fields.
const ImapValue* item(const ImapValue& list, std::size_t i) {
    return list.isList() && i < list.items.size() ? &list.items[i] : nullptr;
}

std::optional<std::string> stringAt(const ImapValue& list, std::size_t i) {
    const auto* v = item(list, i);
    return v ? v->string() : std::nullopt;
}

std::vector<ImapAddress> addresses(const ImapValue* v) {
    std::vector<ImapAddress> out;
    if (!v || !v->isList()) return out;
    for (const auto& a : v->items) {
        // An address has four fields: name, source route (not kept), mailbox and host. Malformed
        // entries are passed over without losing the others.
        if (!a.isList() || a.items.size() < 4) continue;
        out.push_back({a.items[0].string(), a.items[2].string(), a.items[3].string()});
    }
    return out;
}

// Fields are found by position alone. Sender (3), reply-to (4) and in-reply-to (8) are not kept.
ImapEnvelope envelope(const ImapValue& v) {
    ImapEnvelope e;
    e.date = stringAt(v, 0);
    e.subject = stringAt(v, 1);
    e.from = addresses(item(v, 2));
    e.to = addresses(item(v, 5));
    e.cc = addresses(item(v, 6));
    e.bcc = addresses(item(v, 7));
    e.messageId = stringAt(v, 9);
    return e;
}

// Name/value pairs of a parameter list: ("CHARSET" "utf-8" "NAME" "a.txt").
std::vector<std::pair<std::string, std::string>> pairs(const ImapValue* v) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!v || !v->isList()) return out;
    // Stepping by two with i + 1 in range drops a trailing name that has no value. A pair with NIL
    // on either side is left out too.
    for (std::size_t i = 0; i + 1 < v->items.size(); i += 2) {
        auto name = v->items[i].string();
        auto value = v->items[i + 1].string();
        if (name && value) out.emplace_back(*name, *value);
    }
    return out;
}

// Recurses through multiparts and appends leaf parts in order, building ids on the way: a mixed
// message holding an alternative of two parts and then a file gives 1.1, 1.2 and 2. On false, out
// may already hold earlier parts, which the caller has to clear. Recursion depth is bounded
// because the parser limits list nesting.
bool walkBody(const ImapValue& v, const std::string& id, const std::string& mode, ImapFetch& out) {
    if (!v.isList() || v.items.empty()) return false;
    if (v.items[0].isList()) {
        std::size_t children = 0;
        while (children < v.items.size() && v.items[children].isList()) ++children;
        // The leading lists are the children, and the first value after them is the multipart's
        // subtype.
        const auto subtype = children < v.items.size() ? v.items[children].string() : std::nullopt;
        const std::string childMode = platform::asciiLowercased(subtype.value_or("mixed"));
        for (std::size_t i = 0; i < children; ++i) {
            const std::string childId = (id.empty() ? "" : id + ".") + std::to_string(i + 1);
            // The root of a multipart/related (its first part, RFC 2387)
            // stands for the whole related body: inside an alternative it
            // is that alternative (an HTML letter with its pictures).
            const bool relatedRoot = i == 0 && childMode == "related" && mode == "alternative";
            // For an alternative of plain text and a related body with HTML and a picture, the
            // HTML is part 2.1 with mode alternative, and the picture is 2.2 with mode related.
            if (!walkBody(v.items[i], childId, relatedRoot ? mode : childMode, out)) return false;
        }
        return true;
    }
    // A leaf needs its seven basic fields: type, subtype, parameters, id, description, encoding
    // and size. What follows them is optional.
    if (v.items.size() < 7) return false;
    ImapPart part;
    part.partId = id.empty() ? "1" : id;
    const auto type = platform::asciiLowercased(v.items[0].string().value_or("text"));
    const auto subtype = platform::asciiLowercased(v.items[1].string().value_or("plain"));
    part.contentType = type + "/" + subtype;
    const auto params = pairs(&v.items[2]);
    for (const auto& [n, value] : params) {
        if (!part.parameters.empty()) part.parameters += ' ';
        part.parameters += "\"" + n + "\" \"" + value + "\"";
    }
    part.contentId = v.items[3].string();
    part.encoding = v.items[5].string().value_or("");
    part.size = number(v.items[6]).value_or(0);
    part.multipartMode = mode;
    // Disposition follows the basic fields and an MD5 field, hence index 8. Text parts insert a
    // line count before these, and message/rfc822 inserts an envelope, a body and a line count,
    // shifting it to 9 and 11. A shorter list simply leaves the part without a disposition.
    std::size_t dispositionAt = 8;
    if (type == "text") dispositionAt = 9;
    if (type == "message" && subtype == "rfc822") dispositionAt = 11;
    std::vector<std::pair<std::string, std::string>> dispositionParams;
    if (const auto* d = item(v, dispositionAt); d && d->isList() && !d->items.empty()) {
        part.disposition = d->items[0].string();
        if (part.disposition) part.disposition = platform::asciiLowercased(*part.disposition);
        dispositionParams = pairs(item(*d, 1));
    }
    // RFC 2231 forms (extended, continued) included, as mail programs send
    // names outside ASCII or longer than a line.
    part.fileName = mimeParameter(dispositionParams, "filename");
    // The disposition's filename wins; the content type's name parameter is the fallback.
    if (!part.fileName) part.fileName = mimeParameter(params, "name");
    out.parts.push_back(std::move(part));
    return true;
}

}  // namespace

// With a NIL or empty host the result is the mailbox alone, without an @.
std::string ImapAddress::address() const {
    std::string out = mailbox.value_or("");
    if (host && !host->empty()) out += "@" + *host;
    return out;
}

std::optional<std::vector<ImapValue>> parseImapValues(std::string_view wire) {
    return ValueParser(wire).all();
}

std::optional<ImapFetch> parseImapFetch(std::string_view wire) {
    auto values = parseImapValues(wire);
    if (!values || values->size() < 4) return std::nullopt;
    const auto& v = *values;
    if (v[0].string() != "*" || !v[2].string() || !equalsNoCase(*v[2].string(), "FETCH") || !v[3].isList())
        return std::nullopt;
    const auto seq = number(v[1]);
    // The range is checked before the narrowing cast below, which would otherwise cut a larger
    // number down to a wrong sequence.
    if (!seq || *seq > 0xffffffffu) return std::nullopt;
    ImapFetch fetch;
    fetch.sequence = static_cast<std::uint32_t>(*seq);
    const auto& items = v[3].items;
    // Items come as key and value in turn, and unknown keys are skipped with their values. A key
    // that is NIL or a list means the pairing is lost, so the whole reply is refused.
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
        const auto key = items[i].string();
        if (!key) return std::nullopt;
        const auto& value = items[i + 1];
        if (equalsNoCase(*key, "UID")) {
            // A bad UID fails the reply, while a bad size below only leaves size empty. The UID is
            // checked as a number but kept as the text the server sent.
            if (!number(value)) return std::nullopt;
            fetch.uid = value.text;
        } else if (equalsNoCase(*key, "RFC822.SIZE")) {
            fetch.size = number(value);
        } else if (equalsNoCase(*key, "ENVELOPE")) {
            if (!value.isList()) return std::nullopt;
            fetch.envelope = envelope(value);
        } else if (equalsNoCase(*key, "BODYSTRUCTURE") || equalsNoCase(*key, "BODY")) {
            // A structure that cannot be read (nested past the cap) leaves
            // the message without parts, never the reply unread.
            fetch.hasBodyStructure = true;
            if (!walkBody(value, "", "", fetch)) {
                fetch.parts.clear();
                fetch.bodyStructureUnreadable = true;
            }
        } else if (key->size() > 5 && equalsNoCase(key->substr(0, 5), "BODY[")) {
            // The key is stored as received, brackets included; a NIL section is kept with no
            // text, apart from an empty one.
            fetch.sections.emplace_back(*key, value.string());
        }
    }
    return fetch;
}

// The inverse of ValueParser::quoted: a"b becomes "a\"b", and empty text becomes a pair of quotes.
// CR and LF are refused because they would end the command line early.
std::optional<std::string> imapQuoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == '\0') return std::nullopt;
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace platform::mail
