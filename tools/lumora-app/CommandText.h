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
// "#12" names the tag 12; any other word no tag (0).
int tagWord(const std::string& word);
// A number written as a person writes one ("2", "0.5"), from 0 to `most`;
// nothing for any other word (a sign, an exponent, "inf", more than most).
std::optional<double> boundedNumber(const std::string& word, double most);

}  // namespace lumora::app
