#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumora::app {

// Splits a command line into words; a word in double quotes keeps its spaces
// (and its quotes, so that a target can be told from a number).
std::vector<std::string> splitCommand(const std::string& line);

// A word without the double quotes around it, and a text within them.
std::string unquote(const std::string& word);
std::string quoted(const std::string& text);
bool isNumber(const std::string& word);
// The words from `first` on, unquoted, joined by single spaces.
std::string joinUnquoted(const std::vector<std::string>& words, std::size_t first);
// "#12" names the tag 12, "#0" the views without one: "#" and a whole
// number up to the largest tag a view holds; nothing for any other word
// ("#7001x", "#-1", "#99999999999").
std::optional<int> tagNumber(const std::string& word);
// The tag of "#N", 0 for any other word (a command refuses a word that
// begins as a tag and is none first: refusedTag).
int tagWord(const std::string& word);
// "a tag is # and a whole number from 0 to 2147483647: #7001x" for a word
// that begins as a tag and is none; nothing for a tag or any other word.
std::optional<std::string> refusedTag(const std::string& word);
// A number written as a person writes one ("2", "0.5"), from 0 to `most`;
// nothing for any other word (a sign, an exponent, "inf", a unit, more than
// most).
std::optional<double> boundedNumber(const std::string& word, double most);
// The same with a minus sign allowed, from `least` to `most`.
std::optional<double> numberWithin(const std::string& word, double least, double most);
// A whole number (digits, after a minus sign when `least` is below 0), from
// `least` to `most`.
std::optional<long long> wholeNumberWithin(const std::string& word, long long least, long long most);

// The longest time a script lets pass in one line (`wait`, `hold`, `expect
// ... within`): ten minutes are a mistake in the script, not a slow service.
constexpr int kLongestWait = 600;
// How far from now a release code a script gives ends at most, either way
// (`sim release`, `job release`): ten years; below 0 the code has expired.
constexpr long long kMostReleaseSeconds = 86400LL * 3650;
// "wait takes seconds from 0 to 600: soon": the refusal of a time that is
// none of those.
std::string refusedSeconds(const std::string& what, const std::string& word);

}  // namespace lumora::app
