#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::mail {

// Header text with its encoded words (=?charset?B|Q?...?=) decoded, each in
// its own character set; a word that cannot be decoded stays as received.
// White space between two encoded words is dropped (RFC 2047, 6.2); bytes
// outside words that are not UTF-8 read as Windows-1252
// (platform::MimeEncodedWords::decode).
std::string decodeEncodedWords(std::string_view text);

// Bytes in a named character set as UTF-8; nothing for an unknown set or
// bytes that are not valid in it.
std::optional<std::string> toUtf8(std::string_view bytes, std::string_view charset);

// Bytes read as ISO Latin-1 (every byte a character).
std::string latin1ToUtf8(std::string_view bytes);

bool isValidUtf8(std::string_view text);

}  // namespace platform::mail
