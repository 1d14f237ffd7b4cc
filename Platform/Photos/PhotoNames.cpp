/*
 * Turns outside file names into ones the library can store, varies them when taken, and writes and
 * parses the numbers of saved pictures. It works on text alone, so the caller finds out whether a
 * name is free and asks for the next. savedPictureNumber reads back what savedPictureName writes,
 * so the two must change together.
 */
#include "Platform/Photos/PhotoNames.h"

#include <cstdio>

namespace platform::photos {
namespace {

// An extension longer than this is no extension worth keeping when a name
// is cut or numbered.
constexpr std::size_t kMaxPhotoExtension = 10;
constexpr std::size_t kMaxAlbumNameBytes = 255;
constexpr std::string_view kSavedPicturePrefix = "IMG_";
constexpr std::string_view kSavedPictureSuffix = ".JPG";
constexpr std::size_t kMaxSavedPictureDigits = 9;

bool isStoredNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == ' ' || c == '-';
}

bool isUtf8Continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The ".ext" at the end of a name, when it has a short one after a stem.
std::string_view photoExtensionOf(std::string_view name) {
    // The length counts the dot, so ".jpeg" is 5. Only the last dot matters: "a.tar.gz" gives
    // ".gz".
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kMaxPhotoExtension) return {};
    return name.substr(dot);
}

}  // namespace

std::string storedPhotoName(std::string_view sourceName) {
    std::string name;
    name.reserve(sourceName.size());
    for (std::size_t i = 0; i < sourceName.size(); ++i) {
        const char c = sourceName[i];
        if (isStoredNameCharacter(c)) {
            name += c;
            continue;
        }
        // One '_' stands for a whole character: "é.jpg", whose first letter is two bytes, becomes
        // "_.jpg".
        name += '_';
        // The rest of a multi-byte character adds nothing more.
        if (static_cast<unsigned char>(c) >= 0xC0) {
            while (i + 1 < sourceName.size() &&
                   isUtf8Continuation(static_cast<unsigned char>(sourceName[i + 1])))
                ++i;
        }
    }
    // For a name of dots alone the search finds nothing and erase removes everything, which leads
    // to the "photo" fallback.
    name.erase(0, name.find_first_not_of('.'));
    if (name.empty()) return "photo";
    if (name.size() <= kMaxStoredNameBytes) return name;
    const std::string_view extension = photoExtensionOf(name);
    // Only ASCII is left by now, so the cut cannot split a character. A 120-byte name ending in
    // ".jpeg" keeps its first 95 bytes plus the 5 of the extension.
    return name.substr(0, kMaxStoredNameBytes - extension.size()) + std::string(extension);
}

std::string numberedPhotoName(std::string_view name, int n) {
    if (n <= 1) return std::string(name);
    const std::string_view extension = photoExtensionOf(name);
    const std::string_view stem = name.substr(0, name.size() - extension.size());
    const std::string suffix = " " + std::to_string(n);
    // Cannot wrap below zero: an extension has at most 10 bytes and a suffix at most 11. For
    // ".jpg" and " 2" the stem keeps up to 94 bytes.
    const std::size_t room = kMaxStoredNameBytes - extension.size() - suffix.size();
    return std::string(stem.substr(0, room)) + suffix + std::string(extension);
}

bool isPlainAlbumName(std::string_view album) {
    return !album.empty() && album.size() <= kMaxAlbumNameBytes && album.front() != '.' &&
           album.find('/') == std::string_view::npos && album.find('\0') == std::string_view::npos;
}

std::string savedPictureName(int number) {
    char digits[16];
    // Four digits are a minimum, not a limit: 12345 gives "IMG_12345.JPG".
    std::snprintf(digits, sizeof digits, "%04d", number);
    return std::string(kSavedPicturePrefix) + digits + std::string(kSavedPictureSuffix);
}

int savedPictureNumber(std::string_view name) {
    if (!name.starts_with(kSavedPicturePrefix) || !name.ends_with(kSavedPictureSuffix)) return 0;
    const std::string_view digits = name.substr(
        kSavedPicturePrefix.size(), name.size() - kSavedPicturePrefix.size() - kSavedPictureSuffix.size());
    // Nine digits at most keep the sum below within an int; four is the least savedPictureName
    // writes.
    if (digits.size() < 4 || digits.size() > kMaxSavedPictureDigits) return 0;
    int number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

}  // namespace platform::photos
