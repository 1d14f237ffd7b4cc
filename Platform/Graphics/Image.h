#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Data.h"

namespace platform {

// A decoded bitmap: 8-bit RGBA pixels, upright, with the scale of the screen
// it is meant for (points = pixels / scale). Immutable once made, so it may
// be shared between threads.
class Image {
public:
    // Larger images are refused rather than decoded: bytes from outside must
    // not make us allocate gigabytes.
    static constexpr std::uint64_t kMaxPixels = 64ULL * 1024 * 1024;

    // Decodes PNG or JPEG bytes at full size, a JPEG turned upright by its
    // EXIF orientation; nothing when they are not a whole image of either
    // kind or exceed kMaxPixels. Never throws for bad input.
    static std::shared_ptr<Image> imageWithData(const Data& bytes, double scale = 1.0);
    // The image of that name in the application's resources: Images/<name>
    // @2x.png or .png (by the main screen's scale), else <name>.png at the
    // top; nothing when there is none (or the name has a folder part).
    static std::shared_ptr<Image> imageNamed(std::string_view name);
    // An image of no pixels.
    static std::shared_ptr<Image> emptyImage();

    // The same pixels for a screen of another scale.
    std::shared_ptr<Image> imageWithScale(double scale) const;

    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    double scale() const { return scale_; }
    bool isEmpty() const { return width_ == 0 || height_ == 0; }
    const std::vector<std::uint8_t>& rgba() const { return rgba_; }
    // The resource name for images made by imageNamed, "" otherwise.
    const std::string& resourceName() const { return resourceName_; }

    // Scale of the main screen (2.0 unless set; tests and the runner may
    // change it).
    static double mainScreenScale();
    static void setMainScreenScale(double scale);

    Image(int width, int height, double scale, std::vector<std::uint8_t> rgba, std::string resourceName = {});

private:
    int width_ = 0;
    int height_ = 0;
    double scale_ = 1.0;
    std::vector<std::uint8_t> rgba_;
    std::string resourceName_;
};

}  // namespace platform
