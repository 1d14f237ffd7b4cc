/*
 * Turns encoded bytes, or the name of a bundled picture, into shared bitmaps. A name lookup builds
 * a list of candidate paths in order of preference, reads each existing file whole and hands it to
 * the byte decoder, and the first one that decodes wins. Failure shows as a null pointer. Nothing
 * is cached here, so each lookup reads and decodes again. The main screen's scale is one
 * process-wide value that steers the lookup; images already made keep their own scale.
 */
#include "Platform/Graphics/Image.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Graphics/JpegDecoding.h"
#include "Platform/Graphics/PngDecoding.h"

namespace platform {
namespace {

// Atomic because lookups on one thread may read it while another thread sets it.
std::atomic<double> gMainScreenScale{2.0};

}  // namespace

Image::Image(int width, int height, double scale, std::vector<std::uint8_t> rgba, std::string resourceName)
    : width_(width),
      height_(height),
      scale_(scale),
      rgba_(std::move(rgba)),
      resourceName_(std::move(resourceName)) {}

std::shared_ptr<Image> Image::imageWithData(const Data& bytes, double scale) {
    // The two zeros are the minimum size and ask the JPEG decoder for full size.
    if (isJpegData(bytes)) return decodeJpeg(bytes, 0, 0, scale);
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    if (!isPngData(bytes) || !decodePng(bytes, width, height, rgba)) return nullptr;
    return std::make_shared<Image>(width, height, scale, std::move(rgba));
}

std::shared_ptr<Image> Image::imageNamed(std::string_view name) {
    // Turned down before any path is built, so the joins below work on a bare file name.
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
        // The error_code overload makes a missing or unreadable path a skipped candidate instead
        // of an exception.
        if (!std::filesystem::is_regular_file(candidate.path, ec)) continue;
        std::ifstream in(candidate.path, std::ios::binary);
        Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto image = imageWithData(bytes, candidate.scale);
        // A file that exists but does not decode does not end the search; the next candidate gets
        // its turn.
        if (!image) continue;
        // Built anew to attach the name, which the byte decoder does not know. It is the name
        // asked for, without "~ipad", "@2x" or extension.
        return std::make_shared<Image>(image->width_, image->height_, image->scale_, image->rgba_, file);
    }
    return nullptr;
}

std::shared_ptr<Image> Image::emptyImage() {
    return std::make_shared<Image>(0, 0, 1.0, std::vector<std::uint8_t>{});
}

std::shared_ptr<Image> Image::imageWithScale(double scale) const {
    // Copies the pixels and resamples nothing: 100 pixels measure 100 points at scale 1 and 50 at
    // scale 2.
    return std::make_shared<Image>(width_, height_, scale, rgba_, resourceName_);
}

double Image::mainScreenScale() {
    return gMainScreenScale.load();
}

void Image::setMainScreenScale(double scale) {
    gMainScreenScale.store(scale);
}

}  // namespace platform
