#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Data.h"

namespace platform {

class Image;

// QR codes in pictures, read and written by ZXing-cpp. Reading looks for QR
// codes only; a picture without one (or damaged, or larger than Image
// decodes) gives nothing.
namespace qr {

// The texts of the QR codes in 8-bit RGBA pixels, in ZXing's order.
std::vector<std::string> readCodes(const std::uint8_t* rgba, int width, int height);
std::vector<std::string> readCodes(const Image& image);
// The first code of an encoded picture (PNG or JPEG).
std::optional<std::string> readFirstCode(const Data& encodedPicture);

// A picture of `side` x `side` pixels holding the text as a QR code;
// nothing when the text does not fit a code.
std::shared_ptr<Image> makeCode(const std::string& text, int side);

}  // namespace qr
}  // namespace platform
