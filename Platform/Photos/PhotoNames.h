#pragma once

#include <string>
#include <string_view>

// Names the photo library gives and takes: the stored name of a photo from
// outside, its variants when the name is taken, album names, and the
// numbered names of saved pictures.
namespace platform::photos {

// The longest stored name, in bytes.
inline constexpr std::size_t kMaxStoredNameBytes = 100;

// A file name from outside reduced to one that stays inside its folder and
// shows plainly: every character outside [A-Za-z0-9._ -] becomes '_' (a
// character of several UTF-8 bytes one '_'), leading dots go, an empty
// result is "photo", and the name is cut to kMaxStoredNameBytes keeping a
// short extension.
std::string storedPhotoName(std::string_view sourceName);

// The name for the n-th use of `name` in one folder: the name itself for
// 1, then "stem 2.ext", "stem 3.ext", ..., still within
// kMaxStoredNameBytes.
std::string numberedPhotoName(std::string_view name, int n);

// Whether `album` is one plain folder name: not empty, no '/' or NUL, not
// "." or "..", not hidden, at most 255 bytes.
bool isPlainAlbumName(std::string_view album);

// "IMG_0001.JPG" for 1; the number of such a name, or 0 for any other.
std::string savedPictureName(int number);
int savedPictureNumber(std::string_view name);

}  // namespace platform::photos
