#include "Platform/Graphics/Image.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/MainBundle.h"

namespace platform {
namespace {

// Larger images are refused rather than decoded: a reply must not make us
// allocate gigabytes.
constexpr std::uint64_t kMaxPixels = 64ULL * 1024 * 1024;

std::atomic<double> gMainScreenScale{2.0};

bool looksLikePng(const Data& bytes) {
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

bool looksLikeJpeg(const Data& bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool decodePng(const Data& bytes, int& width, int& height, std::vector<std::uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        return false;
    }
    if (image.width == 0 || image.height == 0 ||
        static_cast<std::uint64_t>(image.width) * image.height > kMaxPixels) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegFail(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    std::longjmp(error->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}
void jpegNoOutput(j_common_ptr) {}

// Only trivially destructible locals live between setjmp and the decoding,
// so the long jump of a failing decoder skips no destructor.
bool decodeJpeg(const Data& bytes, int& width, int& height, std::vector<std::uint8_t>& rgba) {
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    error.manager.emit_message = jpegQuiet;
    error.manager.output_message = jpegNoOutput;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    if (info.output_width == 0 || info.output_height == 0 ||
        static_cast<std::uint64_t>(info.output_width) * info.output_height > kMaxPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const std::size_t stride = static_cast<std::size_t>(info.output_width) * 4;
    rgba.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgba.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

Image::Image(int width, int height, double scale, std::vector<std::uint8_t> rgba, std::string resourceName)
    : width_(width),
      height_(height),
      scale_(scale),
      rgba_(std::move(rgba)),
      resourceName_(std::move(resourceName)) {}

std::shared_ptr<Image> Image::imageWithData(const Data& bytes, double scale) {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    bool decoded = false;
    if (looksLikePng(bytes)) {
        decoded = decodePng(bytes, width, height, rgba);
    } else if (looksLikeJpeg(bytes)) {
        decoded = decodeJpeg(bytes, width, height, rgba);
    }
    if (!decoded) {
        return nullptr;
    }
    return std::make_shared<Image>(width, height, scale, std::move(rgba));
}

std::shared_ptr<Image> Image::imageNamed(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") {
        return nullptr;
    }
    // The application's own pictures live in Images/, drawn at 1x and 2x;
    // the screen's scale picks the file, and the file's scale is the one it
    // was drawn for. A picture at the top of the resources is taken at the
    // screen's scale.
    const std::string file(name);
    const auto images = MainBundle::resourcesFolder() / "Images";
    struct Candidate {
        std::filesystem::path path;
        double scale;
    };
    std::vector<Candidate> candidates;
    // A tablet takes a picture's "~ipad" variant before the shared one.
    std::vector<std::string> stems;
    if (DeviceState::current().isPad()) stems.push_back(file + "~ipad");
    stems.push_back(file);
    for (const auto& stem : stems) {
        if (mainScreenScale() >= 2) candidates.push_back({images / (stem + "@2x.png"), 2.0});
        candidates.push_back({images / (stem + ".png"), 1.0});
        if (mainScreenScale() < 2) candidates.push_back({images / (stem + "@2x.png"), 2.0});
    }
    if (auto top = MainBundle::pathForResource(name, "png")) candidates.push_back({*top, mainScreenScale()});
    for (const auto& candidate : candidates) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(candidate.path, ec)) continue;
        std::ifstream in(candidate.path, std::ios::binary);
        Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto image = imageWithData(bytes, candidate.scale);
        if (!image) continue;
        return std::make_shared<Image>(image->width_, image->height_, image->scale_, image->rgba_, file);
    }
    return nullptr;
}

std::shared_ptr<Image> Image::emptyImage() {
    return std::make_shared<Image>(0, 0, 1.0, std::vector<std::uint8_t>{});
}

std::shared_ptr<Image> Image::imageWithScale(double scale) const {
    return std::make_shared<Image>(width_, height_, scale, rgba_, resourceName_);
}

double Image::mainScreenScale() {
    return gMainScreenScale.load();
}

void Image::setMainScreenScale(double scale) {
    gMainScreenScale.store(scale);
}

}  // namespace platform
