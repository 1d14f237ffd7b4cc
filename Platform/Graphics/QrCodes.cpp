/*
 * Reads and writes QR codes by handing RGBA pixels to ZXing and turning its bit matrix back into
 * pixels. An encoded picture is first decoded to an Image, whose pixels then go through the same
 * reader as raw ones. Failures end as an empty list, nullopt or a null pointer.
 */
#include "Platform/Graphics/QrCodes.h"

// Texts as UTF-8 (ZXing 1.4 answers UTF-16 otherwise).
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <exception>

#include "Platform/Graphics/Image.h"

namespace platform::qr {

std::vector<std::string> readCodes(const std::uint8_t* rgba, int width, int height) {
    std::vector<std::string> texts;
    if (!rgba || width <= 0 || height <= 0) return texts;
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // The view does not copy: rgba must hold width * height * 4 bytes and stay alive until the
    // reading ends. RGBX makes ZXing skip the fourth byte, so transparency has no influence.
    const ZXing::ImageView view(rgba, width, height, ZXing::ImageFormat::RGBX);
    for (const auto& result : ZXing::ReadBarcodes(view, hints)) {
        if (result.isValid()) texts.push_back(result.text());
    }
    return texts;
}

std::vector<std::string> readCodes(const Image& image) {
    if (image.isEmpty()) return {};
    return readCodes(image.rgba().data(), image.pixelWidth(), image.pixelHeight());
}

std::optional<std::string> readFirstCode(const Data& encodedPicture) {
    auto image = Image::imageWithData(encodedPicture);
    if (!image) return std::nullopt;
    auto texts = readCodes(*image);
    if (texts.empty()) return std::nullopt;
    return texts.front();
}

std::shared_ptr<Image> makeCode(const std::string& text, int side) {
    if (side <= 0) return nullptr;
    try {
        ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
        writer.setMargin(4);
        const auto matrix = writer.encode(text, side, side);
        // The size is read back from the matrix, since ZXing enlarges it when the code and its
        // margin need more than `side`: a 21-module code with 4 modules on either side takes at
        // least 29.
        const int w = matrix.width();
        const int h = matrix.height();
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::uint8_t v = matrix.get(x, y) ? 0 : 255;
                auto* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
                p[0] = p[1] = p[2] = v;
                p[3] = 255;
            }
        }
        return std::make_shared<Image>(w, h, 1.0, std::move(rgba));
    } catch (const std::exception&) {
        // Too long for a QR code.
        return nullptr;
    }
}

}  // namespace platform::qr
