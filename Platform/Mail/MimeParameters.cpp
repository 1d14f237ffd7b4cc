/*
 * Splits a header value such as "attachment; filename=a" into its parameters and puts together the
 * value of one of them. ParameterReader moves a single position through the text and collects
 * names and values in the order they come; a malformed parameter ends the list, and what came
 * before is kept. mimeParameter() then chooses among the forms a parameter can be sent in: "name*"
 * first, then the numbered segments, then the plain name. Conversion to UTF-8 is the last step.
 */
#include "Platform/Mail/MimeParameters.h"

#include <map>

#include "Platform/Foundation/AsciiText.h"
#include "Platform/Mail/MimeCharset.h"

namespace platform::mail {

namespace {

// Segments a parameter is continued in past any sender's use; more are
// ignored.
constexpr int kMaxSegments = 1000;

// Good for one pass, as all() moves pos_ to where it stops. The reader only views the header text,
// which has to outlive it; the names and values it returns are strings of their own.
class ParameterReader {
public:
    explicit ParameterReader(std::string_view text) : s_(text) {}

    MimeParameterList all() {
        MimeParameterList out;
        // The value itself (type/subtype, or a disposition) comes first.
        while (pos_ < s_.size() && s_[pos_] != ';') {
            // Quoted strings and comments are skipped as wholes, so a ";" inside them does not
            // start a parameter.
            if (s_[pos_] == '"') {
                if (!quoted()) return out;
            } else if (s_[pos_] == '(') {
                if (!comment()) return out;
            } else {
                ++pos_;
            }
        }
        while (pos_ < s_.size() && s_[pos_] == ';') {
            ++pos_;
            skipBlanks();
            if (pos_ >= s_.size()) break;
            if (s_[pos_] == ';') continue;
            std::string name = token();
            skipBlanks();
            if (name.empty() || pos_ >= s_.size() || s_[pos_] != '=') return out;
            ++pos_;
            skipBlanks();
            std::optional<std::string> value;
            if (pos_ < s_.size() && s_[pos_] == '"') {
                value = quoted();
            } else {
                // An empty token is a value too, so "name=" is listed with an empty string, while
                // an unclosed quote above ends the list.
                value = token();
            }
            if (!value) return out;
            out.emplace_back(std::move(name), std::move(*value));
            skipBlanks();
            // Anything else before the next ";" is not a parameter.
            while (pos_ < s_.size() && s_[pos_] != ';') ++pos_;
        }
        return out;
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool isTokenCharacter(char c) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return false;
        return std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
    }

    void skipBlanks() {
        for (;;) {
            while (pos_ < s_.size() && isBlank(s_[pos_])) ++pos_;
            if (pos_ < s_.size() && s_[pos_] == '(') {
                if (!comment()) return;
                continue;
            }
            return;
        }
    }

    // A comment, nested comments and quoted pairs inside; false when it is
    // not closed.
    bool comment() {
        int depth = 0;
        while (pos_ < s_.size()) {
            const char c = s_[pos_++];
            if (c == '\\') {
                // This can take the position past the end when the backslash is the last
                // character, so bounds checks on pos_ must compare by order, not for equality.
                ++pos_;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return true;
            }
        }
        return false;
    }

    std::optional<std::string> quoted() {
        ++pos_;
        std::string out;
        while (pos_ < s_.size()) {
            const char c = s_[pos_++];
            if (c == '"') return out;
            if (c == '\\' && pos_ < s_.size()) {
                out += s_[pos_++];
            } else {
                out += c;
            }
        }
        return std::nullopt;
    }

    std::string token() {
        std::string out;
        // 8-bit bytes are taken too: some senders put raw UTF-8 in a value.
        while (pos_ < s_.size() &&
               (isTokenCharacter(s_[pos_]) || static_cast<unsigned char>(s_[pos_]) >= 0x80))
            out += s_[pos_++];
        return out;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

// "charset'language'rest": the charset and the rest; the whole text as the
// rest when it has no such prefix.
std::pair<std::string, std::string_view> splitCharsetPrefix(std::string_view value) {
    // "utf-8'en'a%20b" gives "utf-8" and "a%20b"; with fewer than two quotes, as in "it's", the
    // value stays whole. The rest still points into the caller's text.
    const auto first = value.find('\'');
    if (first == std::string_view::npos) return {std::string(), value};
    const auto second = value.find('\'', first + 1);
    if (second == std::string_view::npos) return {std::string(), value};
    return {std::string(value.substr(0, first)), value.substr(second + 1)};
}

}  // namespace

MimeParameterList parseMimeParameters(std::string_view headerValue) {
    return ParameterReader(headerValue).all();
}

std::optional<std::string> mimeParameter(const MimeParameterList& parameters, std::string_view name) {
    const std::string wanted = platform::asciiLowercased(std::string(name));
    std::optional<std::string> plain;
    std::optional<std::string> extended;
    // Segment number: the value and whether it is percent-encoded.
    std::map<int, std::pair<std::string, bool>> segments;
    for (const auto& [rawName, value] : parameters) {
        const std::string n = platform::asciiLowercased(rawName);
        if (n == wanted) {
            // The first of repeated parameters wins, here and for the extended form and each
            // segment.
            if (!plain) plain = value;
            continue;
        }
        if (n.size() <= wanted.size() || n.compare(0, wanted.size(), wanted) != 0 || n[wanted.size()] != '*')
            continue;
        std::string_view rest = std::string_view(n).substr(wanted.size() + 1);
        if (rest.empty()) {
            if (!extended) extended = value;
            continue;
        }
        const bool encoded = rest.back() == '*';
        if (encoded) rest.remove_suffix(1);
        // At most four digits keep std::stoi in range, and refusing a leading zero leaves each
        // segment one spelling, so "name*01" is not taken for "name*1".
        if (rest.empty() || rest.size() > 4 ||
            rest.find_first_not_of("0123456789") != std::string_view::npos ||
            (rest.size() > 1 && rest.front() == '0'))
            continue;
        const int index = std::stoi(std::string(rest));
        if (index < kMaxSegments) segments.try_emplace(index, value, encoded);
    }
    std::string charset;
    std::string bytes;
    if (extended) {
        auto [set, rest] = splitCharsetPrefix(*extended);
        charset = std::move(set);
        bytes = platform::percentDecoded(rest);
    } else if (segments.count(0)) {
        // The map has put the segments in order however they were sent; joining stops at the first
        // gap, so of 0, 1 and 3 only 0 and 1 are used.
        for (int i = 0; segments.count(i); ++i) {
            const auto& [value, encoded] = segments[i];
            std::string_view text = value;
            // Only segment 0 can carry the charset, while each segment says for itself whether it
            // is percent-encoded.
            if (i == 0 && encoded) {
                auto [set, rest] = splitCharsetPrefix(text);
                charset = std::move(set);
                text = rest;
            }
            bytes += encoded ? platform::percentDecoded(text) : std::string(text);
        }
    } else if (plain) {
        return platform::MimeCharset::decodeLenient(*plain, "UTF-8");
    } else {
        return std::nullopt;
    }
    // Conversion waits until the bytes are joined, as a character may be split between segments:
    // "%C3" in one and "%A9" in the next.
    return platform::MimeCharset::decodeLenient(bytes, charset.empty() ? "UTF-8" : charset);
}

std::optional<std::string> mimeParameter(std::string_view headerValue, std::string_view name) {
    return mimeParameter(parseMimeParameters(headerValue), name);
}

}  // namespace platform::mail
