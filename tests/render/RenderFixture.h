#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Platform/Foundation/DeviceState.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Geometry.h"
#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/View.h"
#include "tests/ui/UiTestFixture.h"

namespace lumora::test {

using Rgba = std::array<int, 4>;

// Pixels of pictures, read at points (the centre of the pixel under them).
inline Rgba pixelAt(const platform::Image& image, double x, double y) {
    const int px = static_cast<int>(std::floor(x * image.scale()));
    const int py = static_cast<int>(std::floor(y * image.scale()));
    if (px < 0 || py < 0 || px >= image.pixelWidth() || py >= image.pixelHeight()) return {-1, -1, -1, -1};
    const auto* p =
        &image.rgba()[(static_cast<std::size_t>(py) * static_cast<std::size_t>(image.pixelWidth()) +
                       static_cast<std::size_t>(px)) *
                      4];
    return {p[0], p[1], p[2], p[3]};
}

inline bool near(const Rgba& a, const Rgba& b, int tolerance = 3) {
    for (int i = 0; i < 4; ++i) {
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    }
    return true;
}

// Ink: a pixel that is not the background it was drawn over.
inline bool isInk(const Rgba& p, const Rgba& background) {
    return !near(p, background, 24);
}

// Counts the ink pixels inside and outside a rectangle (in points).
struct InkCount {
    int inside = 0;
    int outside = 0;
};

inline InkCount countInk(const platform::Image& image, platform::Rect r, const Rgba& background) {
    InkCount count;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            const double px = (x + 0.5) / image.scale();
            const double py = (y + 0.5) / image.scale();
            if (!isInk(pixelAt(image, px, py), background)) continue;
            (r.contains({px, py}) ? count.inside : count.outside)++;
        }
    }
    return count;
}

// A fresh application on the phone profile at scale 2, with the project's
// own pictures.
class RenderTest : public UiTest {
protected:
    static constexpr Rgba kWhite{255, 255, 255, 255};

    void SetUp() override {
        UiTest::SetUp();
        platform::DeviceState::setProfile(*platform::DeviceState::profileNamed("phone480"));
        app().setScreenBounds(platform::Rect::make(0, 0, 320, 480));
    }
    void TearDown() override {
        platform::DeviceState::reset();
        UiTest::TearDown();
    }

    // The whole screen as drawn at scale 2, also written to
    // LUMORA_SCREENS_DIR/<name>.png when that names a folder.
    std::shared_ptr<platform::Image> shootScreen(const std::string& name) {
        auto image = platform::renderScreenImage(app(), 2.0);
        if (const char* dir = std::getenv("LUMORA_SCREENS_DIR"); dir && *dir) {
            EXPECT_FALSE(
                platform::writePng(*image, std::filesystem::path(dir) / (name + ".png")).has_value());
        }
        return image;
    }

    // The view drawn alone over white, at scale 2.
    static std::shared_ptr<platform::Image> drawOnWhite(const std::shared_ptr<platform::View>& view,
                                                        platform::Size size) {
        auto back = std::make_shared<platform::View>(platform::Rect{{0, 0}, size});
        back->setBackgroundColor(platform::Color::fromRgb(255, 255, 255));
        back->addSubview(view);
        return platform::renderViewImage(*back, size, 2.0);
    }
};

}  // namespace lumora::test
