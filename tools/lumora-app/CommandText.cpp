/*
 * Splits command lines into words and reads targets, tags and numbers out of them. splitCommand
 * leaves the quotes on, and unquote or joinUnquoted takes them off once a command knows what the
 * word is for. The number readers accept a word whole or not at all: they check its characters,
 * parse it, then check the range, so a caller gets nothing instead of half a number and can word
 * its own refusal.
 */
#include "tools/lumora-app/CommandText.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace lumora::app {

std::vector<std::string> splitCommand(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inQuotes = false;
    bool have = false;
    for (char c : line) {
        // A quote switches the mode anywhere in a word, so a"b c"d stays one word; a quote left
        // open runs to the end of the line.
        if (c == '"') {
            inQuotes = !inQuotes;
            word += c;
            have = true;
        } else if (!inQuotes && (c == ' ' || c == '\t')) {
            // Only started words are kept, so several blanks in a row make no empty ones.
            if (have) words.push_back(word);
            word.clear();
            have = false;
        } else {
            word += c;
            have = true;
        }
    }
    if (have) words.push_back(word);
    return words;
}

std::string unquote(const std::string& word) {
    // The length test keeps a lone quote as it is, since it is both the first and the last
    // character.
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"') return word.substr(1, word.size() - 2);
    return word;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

bool isNumber(const std::string& word) {
    return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

std::string joinUnquoted(const std::vector<std::string>& words, std::size_t first) {
    std::string text;
    for (std::size_t i = first; i < words.size(); ++i) text += (i > first ? " " : "") + unquote(words[i]);
    return text;
}

std::optional<double> boundedNumber(const std::string& word, double most) {
    // Digits with at most one point among them: what a parser of numbers reads besides
    // (hexadecimal, exponents, infinity) is no number a script means.
    const auto point = word.find('.');
    // Digits and points only, at least one digit, at most one point: "5." and ".5" pass, "", "."
    // and "1.2.3" do not.
    const bool plain = word.find_first_not_of("0123456789.") == std::string::npos &&
                       word.find_first_of("0123456789") != std::string::npos &&
                       (point == std::string::npos || word.find('.', point + 1) == std::string::npos);
    if (!plain) return std::nullopt;
    double value = 0;
    // from_chars reads a point whatever the locale says.
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || value > most) return std::nullopt;
    return value;
}

std::optional<double> numberWithin(const std::string& word, double least, double most) {
    const bool negative = !word.empty() && word[0] == '-';
    // Only one minus is taken off, so "--5" leaves "-5", which boundedNumber refuses. The range is
    // checked below, once the sign is back.
    auto value = boundedNumber(negative ? word.substr(1) : word, std::numeric_limits<double>::max());
    if (!value) return std::nullopt;
    if (negative) *value = -*value;
    if (*value < least || *value > most) return std::nullopt;
    return value;
}

std::optional<long long> wholeNumberWithin(const std::string& word, long long least, long long most) {
    // With `least` at 0 or above the minus stays on and isNumber refuses the word.
    const bool negative = least < 0 && !word.empty() && word[0] == '-';
    const std::string digits = negative ? word.substr(1) : word;
    if (!isNumber(digits)) return std::nullopt;
    long long value = 0;
    const char* last = word.data() + word.size();
    // Parses the word with its sign, so the smallest long long can be read; a number too large for
    // the type comes back as an error.
    const auto [end, error] = std::from_chars(word.data(), last, value);
    if (error != std::errc() || end != last || value < least || value > most) return std::nullopt;
    return value;
}

std::string refusedSeconds(const std::string& what, const std::string& word) {
    return what + " takes seconds from 0 to " + std::to_string(kLongestWait) + ": " + word;
}

std::optional<int> tagNumber(const std::string& word) {
    if (word.empty() || word[0] != '#') return std::nullopt;
    // "#" alone leaves an empty word and is refused, as is "#2147483648"; the upper limit lets the
    // cast below keep the value.
    const auto tag = wholeNumberWithin(word.substr(1), 0, std::numeric_limits<int>::max());
    return tag ? std::optional(static_cast<int>(*tag)) : std::nullopt;
}

int tagWord(const std::string& word) {
    // "#0" and a word that is no tag look the same in this answer.
    return tagNumber(word).value_or(0);
}

std::optional<std::string> refusedTag(const std::string& word) {
    if (word.empty() || word[0] != '#' || tagNumber(word)) return std::nullopt;
    return "a tag is # and a whole number from 0 to " + std::to_string(std::numeric_limits<int>::max()) +
           ": " + word;
}

}  // namespace lumora::app
