/*
 * Makes test pictures in memory, turns them into JPEG bytes with chosen APP1 blocks, and reads
 * back headers, tables and colours for checking. The encoders share one template that asks a
 * callback for each row, so a caller need not hold a whole picture. A libjpeg failure in the
 * encoders and in the two header readers jumps back to the function that began the work, which
 * cleans up and returns an empty result.
 */
#include "tests/photos/PhotoFixtures.h"

// clang-format off
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace lumora::test::photos {
namespace {

// The manager must stay the first member: libjpeg hands back only a pointer to it, and
// fixtureJpegFail casts that pointer to the whole struct to reach the jump buffer.
struct FixtureJpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires error_exit not to return, and its default ends the process. The jump makes
// setjmp return 1 in the function that filled the buffer.
[[noreturn]] void fixtureJpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<FixtureJpegError*>(info->err)->jump, 1);
}

void fixtureJpegQuiet(j_common_ptr, int) {}

// Writes rows given by `row(y, buffer)` (3 or 1 components a pixel).
template <class Row>
platform::Data compress(int width, int height, int components, int quality,
                        const std::vector<platform::Data>& app1, Row row) {
    // Zeroed, so that the destroy call in the failure branch also works when jpeg_create_compress
    // itself fails.
    jpeg_compress_struct info{};
    FixtureJpegError error{};
    // Fills in all the default handlers, so the two replacements have to come after it.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = fixtureJpegFail;
    error.manager.emit_message = fixtureJpegQuiet;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(width) * components);
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_compress(&info);
        std::free(out);
        return {};
    }
    jpeg_create_compress(&info);
    // With a null `out`, libjpeg allocates the buffer and enlarges it as needed. It belongs to
    // this function, which frees it on both ways out; jpeg_destroy_compress does not.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Reads in_color_space, so that is set first. It also resets the tables, so the quality comes
    // after it; TRUE there holds table entries to 255, as baseline JPEG needs.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Markers are accepted only between the start and the first scanline, which puts them behind
    // the JFIF header. A payload over 65533 bytes is a libjpeg error and gives an empty result.
    for (const auto& payload : app1) {
        jpeg_write_marker(&info, JPEG_APP0 + 1, payload.data(), static_cast<unsigned int>(payload.size()));
    }
    while (info.next_scanline < info.image_height) {
        row(static_cast<int>(info.next_scanline), buffer.data());
        JSAMPROW pointer = buffer.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    // Flushes the last bytes and sets `out` and `size` to their final values, so the copy cannot
    // be taken earlier.
    jpeg_finish_compress(&info);
    platform::Data bytes(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

// Only the low 16 bits are written: 0x0112 becomes 12 01 for Intel and 01 12 for Motorola.
void put16(platform::Data& out, unsigned value, ByteOrder order) {
    if (order == ByteOrder::Intel) {
        out.insert(out.end(), {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
    } else {
        out.insert(out.end(), {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
    }
}

// The halves swap as well as the bytes within them: 8 becomes 08 00 00 00 for Intel and 00 00 00
// 08 for Motorola.
void put32(platform::Data& out, unsigned value, ByteOrder order) {
    if (order == ByteOrder::Intel) {
        put16(out, value & 0xFFFF, order);
        put16(out, value >> 16, order);
    } else {
        put16(out, value >> 16, order);
        put16(out, value & 0xFFFF, order);
    }
}

}  // namespace

std::shared_ptr<platform::Image> quadrants(int width, int height, const Corners& colours) {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The index is 0 or 2 for the half down plus 0 or 1 for the half across. Halves round
            // down, so at a width of 5 the left takes 2 columns and the right 3.
            const auto& c = colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
            rgba.insert(rgba.end(), {c.red, c.green, c.blue, c.alpha});
        }
    }
    return std::make_shared<platform::Image>(width, height, 1.0, std::move(rgba));
}

std::shared_ptr<platform::Image> filled(int width, int height, platform::Color colour) {
    return quadrants(width, height, {colour, colour, colour, colour});
}

// The caller keeps x and y inside the picture. Rows follow each other without padding: in a
// picture 256 wide, pixel (3, 2) starts at byte (2 * 256 + 3) * 4 = 2060.
platform::Color pixelAt(const platform::Image& image, int x, int y) {
    const auto* p = &image.rgba()[(static_cast<std::size_t>(y) * image.pixelWidth() + x) * 4];
    return platform::Color{p[0], p[1], p[2], p[3]};
}

Corners cornersOf(const platform::Image& image, int inset) {
    const int right = image.pixelWidth() - 1 - inset;
    const int bottom = image.pixelHeight() - 1 - inset;
    return {pixelAt(image, inset, inset), pixelAt(image, right, inset), pixelAt(image, inset, bottom),
            pixelAt(image, right, bottom)};
}

bool colourNear(platform::Color actual, platform::Color expected, int tolerance) {
    return std::abs(actual.red - expected.red) <= tolerance &&
           std::abs(actual.green - expected.green) <= tolerance &&
           std::abs(actual.blue - expected.blue) <= tolerance &&
           std::abs(actual.alpha - expected.alpha) <= tolerance;
}

std::string describe(platform::Color colour) {
    std::ostringstream out;
    // The int casts print numbers; an 8-bit component would go out as a character.
    out << "(" << int(colour.red) << ", " << int(colour.green) << ", " << int(colour.blue) << ", "
        << int(colour.alpha) << ")";
    return out.str();
}

// Offsets inside the block count from the byte order mark, not from "Exif". Mark, 42 and offset
// take 2 + 2 + 4 bytes, hence the directory at 8. The whole block is 32 bytes.
platform::Data exifOrientationBlock(int orientation, ByteOrder order) {
    platform::Data out = {'E', 'x', 'i', 'f', 0, 0};
    if (order == ByteOrder::Intel) {
        out.insert(out.end(), {'I', 'I'});
    } else {
        out.insert(out.end(), {'M', 'M'});
    }
    put16(out, 42, order);
    put32(out, 8, order);  // the first directory follows the header
    put16(out, 1, order);  // one entry
    put16(out, 0x0112, order);
    put16(out, 3, order);  // SHORT
    put32(out, 1, order);
    // One SHORT fits in the entry's four-byte value field and sits at its start in both byte
    // orders, so the padding follows it. The number is not checked, so values outside 1 to 8 can
    // be written too.
    put16(out, static_cast<unsigned>(orientation), order);
    put16(out, 0, order);  // the value field's padding
    put32(out, 0, order);  // no next directory
    return out;
}

platform::Data xmpBlock() {
    // The zero byte is added as a character because a string built from a literal would end at it.
    const std::string text =
        std::string("http://ns.adobe.com/xap/1.0/") + '\0' +
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><tiff:Orientation>3</tiff:Orientation></x:xmpmeta>";
    return platform::dataFromString(text);
}

platform::Data encodeJpeg(const platform::Image& image, int quality,
                          const std::vector<platform::Data>& app1) {
    const auto width = static_cast<std::size_t>(image.pixelWidth());
    return compress(image.pixelWidth(), image.pixelHeight(), 3, quality, app1, [&](int y, std::uint8_t* row) {
        const std::uint8_t* source = image.rgba().data() + static_cast<std::size_t>(y) * width * 4;
        for (std::size_t x = 0; x < width; ++x) std::memcpy(row + x * 3, source + x * 4, 3);
    });
}

platform::Data greyJpeg(int width, int height) {
    return compress(width, height, 1, 50, {}, [width](int, std::uint8_t* row) {
        std::memset(row, 128, static_cast<std::size_t>(width));
    });
}

std::optional<QuantTables> quantTablesOf(const platform::Data& jpeg) {
    jpeg_decompress_struct info{};
    FixtureJpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = fixtureJpegFail;
    error.manager.emit_message = fixtureJpegQuiet;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    QuantTables tables{};
    for (std::size_t t = 0; t < 2; ++t) {
        // A grey JPEG from greyJpeg carries only the first table, so it gives nothing here
        // although its header reads well.
        if (info.quant_tbl_ptrs[t] == nullptr) {
            jpeg_destroy_decompress(&info);
            return std::nullopt;
        }
        for (std::size_t i = 0; i < 64; ++i) tables[t][i] = info.quant_tbl_ptrs[t]->quantval[i];
    }
    jpeg_destroy_decompress(&info);
    return tables;
}

// Compresses nothing: the tables are complete once the quality is set. The settings match those of
// `compress` for three components, so the result can be compared with quantTablesOf on an
// encodeJpeg picture.
QuantTables quantTablesForQuality(int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    info.in_color_space = JCS_RGB;
    info.input_components = 3;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    QuantTables tables{};
    for (std::size_t t = 0; t < 2; ++t) {
        for (std::size_t i = 0; i < 64; ++i) tables[t][i] = info.quant_tbl_ptrs[t]->quantval[i];
    }
    jpeg_destroy_compress(&info);
    return tables;
}

bool hasApp1Marker(const platform::Data& jpeg) {
    // Markers up to the start of the scan: FF xx, then a two-byte length.
    std::size_t at = 2;
    // Starts after the two-byte start marker. The length counts its own two bytes but not the FF
    // xx before it: a JFIF block of length 16 at 2 leads to 20. A byte other than FF where a
    // marker should be ends the search with false.
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const int marker = jpeg[at + 1];
        if (marker == 0xE1) return true;
        if (marker == 0xDA) return false;
        at += 2 + (static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3]);
    }
    return false;
}

std::optional<std::array<int, 2>> lumaSampling(const platform::Data& jpeg) {
    jpeg_decompress_struct info{};
    FixtureJpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = fixtureJpegFail;
    error.manager.emit_message = fixtureJpegQuiet;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    // Filled in by reading the header alone. Pictures from encodeJpeg give {2, 2}, the libjpeg
    // default for colour; those from greyJpeg give {1, 1}.
    const std::array<int, 2> sampling = {info.comp_info[0].h_samp_factor, info.comp_info[0].v_samp_factor};
    jpeg_destroy_decompress(&info);
    return sampling;
}

}  // namespace lumora::test::photos
