#include "Platform/Graphics/JpegDecoding.h"

// clang-format off
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <libexif/exif-data.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "Platform/Graphics/PixelOrientation.h"

namespace platform {
namespace {

bool withinPixelCap(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width * height <= Image::kMaxPixels;
}

struct JpegErrorTrap {
    jpeg_error_mgr manager;  // first, so that libjpeg's pointer to it is one to the trap
    std::jmp_buf jump;
};

[[noreturn]] void jpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrorTrap*>(info->err)->jump, 1);
}

// libjpeg only warns about damaged entropy-coded data and goes on, filling
// what it could not read with grey; a photo with grey or garbled bands is
// damaged data to us. Warnings about harmless oddities (stray bytes between
// markers, an unknown JFIF revision) are let through.
bool isDamageWarning(int code) {
    switch (code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_MUST_RESYNC:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_BOGUS_PROGRESSION:
            return true;
        default:
            return false;
    }
}

void jpegEmitMessage(j_common_ptr info, int level) {
    if (level < 0 && isDamageWarning(info->err->msg_code)) jpegErrorExit(info);
}

void jpegNoOutput(j_common_ptr) {}

constexpr unsigned char kExifSignature[] = {'E', 'x', 'i', 'f', 0, 0};

// The orientation tag of the first APP1 marker that holds EXIF data; 1 when
// there is none or it is out of range.
int orientationOfMarkers(jpeg_saved_marker_ptr marker) {
    for (; marker != nullptr; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1 || marker->data_length < sizeof kExifSignature ||
            std::memcmp(marker->data, kExifSignature, sizeof kExifSignature) != 0) {
            continue;
        }
        ExifData* exif = exif_data_new();
        if (exif == nullptr) return 1;
        // Read the block as it is: libexif's strict mode would add and
        // correct entries, work that answers nothing here.
        exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
        exif_data_load_data(exif, marker->data, marker->data_length);
        int orientation = 1;
        if (ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
            entry != nullptr && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 &&
            entry->data != nullptr && entry->size >= 2) {
            orientation = exif_get_short(entry->data, exif_data_get_byte_order(exif));
        }
        exif_data_unref(exif);
        return orientation >= 1 && orientation <= 8 ? orientation : 1;
    }
    return 1;
}

// One decompression of the bytes, released with the object. Each member
// that calls the library sets its own jump point and keeps only trivially
// destructible locals after it, so that a long jump out of a failing decoder
// skips no destructor; what outlives a failure (the pixels) is a member.
class JpegReader {
public:
    explicit JpegReader(const Data& bytes) : bytes_(bytes) {
        info_.err = jpeg_std_error(&trap_.manager);
        trap_.manager.error_exit = jpegErrorExit;
        trap_.manager.emit_message = jpegEmitMessage;
        trap_.manager.output_message = jpegNoOutput;
    }
    ~JpegReader() {
        if (created_) jpeg_destroy_decompress(&info_);
    }
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    bool readHeader() {
        if (setjmp(trap_.jump) != 0) return false;
        jpeg_create_decompress(&info_);
        created_ = true;
        jpeg_mem_src(&info_, bytes_.data(), static_cast<unsigned long>(bytes_.size()));
        jpeg_save_markers(&info_, JPEG_APP0 + 1, 0xFFFF);
        if (jpeg_read_header(&info_, TRUE) != JPEG_HEADER_OK) return false;
        header_.width = static_cast<int>(info_.image_width);
        header_.height = static_cast<int>(info_.image_height);
        header_.orientation = orientationOfMarkers(info_.marker_list);
        return true;
    }

    // At 1/denominator, into pixels(); after readHeader.
    bool decode(int denominator) {
        if (setjmp(trap_.jump) != 0) return false;
        info_.scale_num = 1;
        info_.scale_denom = static_cast<unsigned int>(denominator);
        info_.out_color_space = JCS_EXT_RGBA;
        jpeg_calc_output_dimensions(&info_);
        if (!withinPixelCap(info_.output_width, info_.output_height)) return false;
        if (!allocate(info_.output_width, info_.output_height)) return false;
        jpeg_start_decompress(&info_);
        while (info_.output_scanline < info_.output_height) {
            jpeg_read_scanlines(&info_, rows_.data() + info_.output_scanline,
                                info_.output_height - info_.output_scanline);
        }
        jpeg_finish_decompress(&info_);
        return true;
    }

    // Reads all the image data at 1/denominator in the image's own colour
    // space (a CMYK photo included, which has no way to RGBA here), a row at
    // a time, keeping none; after readHeader.
    bool readThrough(int denominator) {
        if (setjmp(trap_.jump) != 0) return false;
        info_.scale_num = 1;
        info_.scale_denom = static_cast<unsigned int>(denominator);
        jpeg_calc_output_dimensions(&info_);
        // One row of four bytes a pixel: no colour space has more.
        if (!allocate(info_.output_width, 1)) return false;
        jpeg_start_decompress(&info_);
        while (info_.output_scanline < info_.output_height) jpeg_read_scanlines(&info_, rows_.data(), 1);
        jpeg_finish_decompress(&info_);
        return true;
    }

    const JpegHeader& header() const { return header_; }
    int outputWidth() const { return static_cast<int>(info_.output_width); }
    int outputHeight() const { return static_cast<int>(info_.output_height); }
    std::vector<std::uint8_t> takePixels() { return std::move(pixels_); }

private:
    // The pixels go straight into the vector that the image will own, so a
    // full-size photo is never copied on its way out.
    bool allocate(std::size_t width, std::size_t height) {
        const std::size_t stride = width * 4;
        try {
            pixels_.resize(stride * height);
            rows_.resize(height);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (std::size_t y = 0; y < height; ++y) rows_[y] = pixels_.data() + stride * y;
        return true;
    }

    const Data& bytes_;
    jpeg_decompress_struct info_{};
    JpegErrorTrap trap_{};
    bool created_ = false;
    JpegHeader header_;
    std::vector<std::uint8_t> pixels_;
    std::vector<JSAMPROW> rows_;
};

}  // namespace

bool isJpegData(const Data& bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

std::optional<JpegHeader> readJpegHeader(const Data& bytes) {
    if (!isJpegData(bytes)) return std::nullopt;
    JpegReader reader(bytes);
    if (!reader.readHeader()) return std::nullopt;
    return reader.header();
}

PixelSize jpegUprightSize(const JpegHeader& header, int denominator) {
    // libjpeg rounds a reduced size up.
    const int width = (header.width + denominator - 1) / denominator;
    const int height = (header.height + denominator - 1) / denominator;
    return header.orientation >= 5 ? PixelSize{height, width} : PixelSize{width, height};
}

int jpegScaleDenominator(const JpegHeader& header, int minWidth, int minHeight) {
    if (minWidth <= 0 && minHeight <= 0) return 1;
    for (const int denominator : {8, 4, 2}) {
        const auto size = jpegUprightSize(header, denominator);
        if (size.width >= minWidth && size.height >= minHeight) return denominator;
    }
    return 1;
}

namespace {

// The header of JPEG bytes, read when its stored size is within the cap: not
// only the decoded size, as a huge image asked for at 1/8 would pass the cap
// on its output, while libjpeg still sizes its buffers and its work by the
// stored image.
bool readHeaderWithinCap(const Data& bytes, JpegReader& reader) {
    if (!isJpegData(bytes) || !reader.readHeader()) return false;
    return withinPixelCap(static_cast<std::uint64_t>(reader.header().width),
                          static_cast<std::uint64_t>(reader.header().height));
}

}  // namespace

bool jpegDecodesWhole(const Data& bytes) {
    JpegReader reader(bytes);
    return readHeaderWithinCap(bytes, reader) && reader.readThrough(8);
}

std::shared_ptr<Image> decodeJpeg(const Data& bytes, int minWidth, int minHeight, double scale) {
    JpegReader reader(bytes);
    if (!readHeaderWithinCap(bytes, reader)) return nullptr;
    const auto& header = reader.header();
    if (!reader.decode(jpegScaleDenominator(header, minWidth, minHeight))) return nullptr;
    int width = reader.outputWidth();
    int height = reader.outputHeight();
    auto pixels = orientPixels(reader.takePixels(), width, height, header.orientation);
    return std::make_shared<Image>(width, height, scale, std::move(pixels));
}

}  // namespace platform
