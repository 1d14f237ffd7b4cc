#pragma once

// The byte form of a keyed archive, shared by KeyedArchiver and
// KeyedUnarchiver. An archive is one JSON document in UTF-8:
//
//   {"$archiver": "LumoraKeyedArchive", "$version": 1, "$top": {key: V, ...}}
//
// where the root object sits under the top key "root" and each value V is
//
//   null                                  the key was written holding nothing
//   true / false                          a flag
//   integer                               a 64-bit integer
//   "text"                                a text
//   {"$real": number|"nan"|"inf"|"-inf"}  a double
//   {"$date": integer}                    a date: nanoseconds since 1970-01-01 UTC
//   {"$data": "base64"}                   bytes (RFC 4648 Base64, padded)
//   [V, ...]                              a list
//   {"$class": "Name", "$keys": {key: V}} an archived object of a registered class
//
// Objects are written by value (no shared references), nested at most
// kMaxArchiveDepth deep. A reader refuses a document of another archiver or a
// newer version as a whole; a value it cannot read (an unknown class, a
// malformed tag) reads as nothing and leaves the rest of the archive readable.

namespace platform::keyed_archive {

inline constexpr const char* kArchiverKey = "$archiver";
inline constexpr const char* kArchiverName = "LumoraKeyedArchive";
inline constexpr const char* kVersionKey = "$version";
inline constexpr int kVersion = 1;
inline constexpr const char* kTopKey = "$top";
inline constexpr const char* kRootKey = "root";

inline constexpr const char* kRealTag = "$real";
inline constexpr const char* kDateTag = "$date";
inline constexpr const char* kDataTag = "$data";
inline constexpr const char* kClassTag = "$class";
inline constexpr const char* kKeysTag = "$keys";

inline constexpr int kMaxArchiveDepth = 64;

}  // namespace platform::keyed_archive
