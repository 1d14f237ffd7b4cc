#include "Platform/Graphics/ImageEncoding.h"

// clang-format off
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <png.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <memory>
#include <new>

namespace platform {
namespace {

struct JpegWriteTrap {
    jpeg_error_mgr manager;  // first, so that libjpeg's pointer to it is one to the trap
    std::jmp_buf jump;
};

[[noreturn]] void jpegWriteFailed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegWriteTrap*>(info->err)->jump, 1);
}

void jpegWriteQuiet(j_common_ptr, int) {}
void jpegWriteNoOutput(j_common_ptr) {}

// libjpeg writes straight into the Data that is answered: it grows by
// doubling and is cut to the written length at the end, so the bytes are
// never copied out of a buffer of libjpeg's own.
struct DataDestination {
    jpeg_destination_mgr manager;  // first, as above
    Data* bytes;
    std::size_t initialSize;
};

void dataDestinationInit(j_compress_ptr info) {
    auto* destination = reinterpret_cast<DataDestination*>(info->dest);
    bool grown = true;
    try {
        destination->bytes->resize(destination->initialSize);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown) ERREXIT(info, JERR_OUT_OF_MEMORY);
    destination->manager.next_output_byte = destination->bytes->data();
    destination->manager.free_in_buffer = destination->bytes->size();
}

boolean dataDestinationFull(j_compress_ptr info) {
    auto* destination = reinterpret_cast<DataDestination*>(info->dest);
    const std::size_t used = destination->bytes->size();
    bool grown = true;
    try {
        destination->bytes->resize(used * 2);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown) ERREXIT(info, JERR_OUT_OF_MEMORY);
    destination->manager.next_output_byte = destination->bytes->data() + used;
    destination->manager.free_in_buffer = destination->bytes->size() - used;
    return TRUE;
}

void dataDestinationTerm(j_compress_ptr info) {
    auto* destination = reinterpret_cast<DataDestination*>(info->dest);
    destination->bytes->resize(destination->bytes->size() - destination->manager.free_in_buffer);
}

int jpegQualityPercent(double quality) {
    if (std::isnan(quality)) return 1;
    return static_cast<int>(std::clamp(std::round(quality * 100), 1.0, 100.0));
}

// The colour of a pixel laid over white, rounded: a JPEG has no alpha.
std::uint8_t overWhite(unsigned colour, unsigned alpha) {
    return static_cast<std::uint8_t>((alpha * colour + (255 - alpha) * 255 + 127) / 255);
}

// One compression of an image, released with the object; write() keeps only
// trivially destructible locals after its jump point.
class JpegWriter {
public:
    static constexpr int kRowsPerCall = 16;

    JpegWriter(const Image& image, Data& bytes)
        : image_(image),
          destination_{{}, &bytes, std::max<std::size_t>(16384, image.rgba().size() / 16)},
          composited_(static_cast<std::size_t>(image.pixelWidth()) * 4 * kRowsPerCall) {
        info_.err = jpeg_std_error(&trap_.manager);
        trap_.manager.error_exit = jpegWriteFailed;
        trap_.manager.emit_message = jpegWriteQuiet;
        trap_.manager.output_message = jpegWriteNoOutput;
        destination_.manager.init_destination = dataDestinationInit;
        destination_.manager.empty_output_buffer = dataDestinationFull;
        destination_.manager.term_destination = dataDestinationTerm;
    }
    ~JpegWriter() {
        if (created_) jpeg_destroy_compress(&info_);
    }
    JpegWriter(const JpegWriter&) = delete;
    JpegWriter& operator=(const JpegWriter&) = delete;

    bool write(int quality) {
        if (setjmp(trap_.jump) != 0) return false;
        jpeg_create_compress(&info_);
        created_ = true;
        info_.dest = &destination_.manager;
        info_.image_width = static_cast<JDIMENSION>(image_.pixelWidth());
        info_.image_height = static_cast<JDIMENSION>(image_.pixelHeight());
        info_.input_components = 4;
        info_.in_color_space = JCS_EXT_RGBA;
        // The defaults are baseline YCbCr 4:2:0 with a JFIF header and no
        // other marker: no orientation tag, the pixels are upright.
        jpeg_set_defaults(&info_);
        jpeg_set_quality(&info_, quality, TRUE);
        // Below 96 the quantisation loses more than the fast DCT's rounding
        // (TurboJPEG makes the same choice).
        info_.dct_method = quality >= 96 ? JDCT_ISLOW : JDCT_IFAST;
        jpeg_start_compress(&info_, TRUE);
        const std::size_t stride = static_cast<std::size_t>(image_.pixelWidth()) * 4;
        while (info_.next_scanline < info_.image_height) {
            const JDIMENSION first = info_.next_scanline;
            const JDIMENSION count =
                std::min<JDIMENSION>(kRowsPerCall, info_.image_height - info_.next_scanline);
            JSAMPROW rows[kRowsPerCall];
            for (JDIMENSION i = 0; i < count; ++i) {
                rows[i] = rowToWrite(image_.rgba().data() + (first + i) * stride, stride, i);
            }
            jpeg_write_scanlines(&info_, rows, count);
        }
        jpeg_finish_compress(&info_);
        return true;
    }

private:
    // An opaque row goes to libjpeg as it is (libjpeg only reads it); a row
    // with transparency is laid over white in a buffer of the writer's.
    JSAMPROW rowToWrite(const std::uint8_t* row, std::size_t stride, JDIMENSION slot) {
        bool opaque = true;
        for (std::size_t i = 3; i < stride; i += 4) opaque &= row[i] == 255;
        if (opaque) return const_cast<JSAMPROW>(row);  // NOLINT: libjpeg's input rows are not const
        std::uint8_t* out = composited_.data() + slot * stride;
        for (std::size_t i = 0; i < stride; i += 4) {
            const unsigned alpha = row[i + 3];
            out[i + 0] = overWhite(row[i + 0], alpha);
            out[i + 1] = overWhite(row[i + 1], alpha);
            out[i + 2] = overWhite(row[i + 2], alpha);
            out[i + 3] = 255;
        }
        return out;
    }

    const Image& image_;
    jpeg_compress_struct info_{};
    JpegWriteTrap trap_{};
    DataDestination destination_;
    std::vector<std::uint8_t> composited_;
    bool created_ = false;
};

}  // namespace

namespace {

// The description of 8-bit pixels of the given layout for the encoder.
png_image pngImageOf(int width, int height, png_uint_32 format, PngCompression compression) {
    png_image info{};
    info.version = PNG_IMAGE_VERSION;
    info.width = static_cast<png_uint_32>(width);
    info.height = static_cast<png_uint_32>(height);
    info.format = format;
    if (compression == PngCompression::Fastest) info.flags |= PNG_IMAGE_FLAG_FAST;
    return info;
}

// Encodes into `capacity` bytes at `out`, which must be the largest size the
// encoder can need (asking for the size first would compress the whole
// picture twice); `rowStride` counts bytes (components, at one byte each)
// from a row to the next. The size written, or nothing.
std::optional<std::size_t> encodePngInto(png_image& info, std::uint8_t* out, png_alloc_size_t capacity,
                                         const std::uint8_t* pixels, png_int_32 rowStride) {
    png_alloc_size_t size = capacity;
    if (png_image_write_to_memory(&info, out, &size, 0, pixels, rowStride, nullptr) == 0 || size == 0) {
        png_image_free(&info);
        return std::nullopt;
    }
    return static_cast<std::size_t>(size);
}

}  // namespace

std::optional<Data> pngRepresentation(const Image& image, PngCompression compression) {
    if (image.isEmpty()) {
        return std::nullopt;
    }
    png_image info = pngImageOf(image.pixelWidth(), image.pixelHeight(), PNG_FORMAT_RGBA, compression);
    // Left uninitialised: only the pages the encoder writes are touched,
    // where a filled buffer would clear as much memory as the picture holds.
    const png_alloc_size_t capacity = PNG_IMAGE_PNG_SIZE_MAX(info);
    auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    const auto size =
        encodePngInto(info, buffer.get(), capacity, image.rgba().data(), image.pixelWidth() * 4);
    if (!size) return std::nullopt;
    return Data(buffer.get(), buffer.get() + *size);
}

std::optional<std::size_t> writePngOfOpaqueWords(Data& buffer, const std::uint8_t* pixels, int width,
                                                 int height, int stride, PngCompression compression) {
    if (!pixels || width <= 0 || height <= 0 || stride < width * 4) return std::nullopt;
    // A word with alpha in its top byte lies in memory as B, G, R, A on a
    // little-endian machine and as A, R, G, B on a big-endian one.
    constexpr png_uint_32 format =
        std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    png_image info = pngImageOf(width, height, format, compression);
    const png_alloc_size_t capacity = PNG_IMAGE_PNG_SIZE_MAX(info);
    if (buffer.size() < capacity) buffer.resize(capacity);
    return encodePngInto(info, buffer.data(), buffer.size(), pixels, stride);
}

std::optional<Data> jpegRepresentation(const Image& image, double quality) {
    if (image.isEmpty() || image.rgba().size() != static_cast<std::size_t>(image.pixelWidth()) *
                                                      static_cast<std::size_t>(image.pixelHeight()) * 4) {
        return std::nullopt;
    }
    Data bytes;
    JpegWriter writer(image, bytes);
    if (!writer.write(jpegQualityPercent(quality))) return std::nullopt;
    return bytes;
}

}  // namespace platform
