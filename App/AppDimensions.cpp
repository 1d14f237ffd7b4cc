/*
 * Works out how much of the screen a layout may use in a given orientation. The system version and
 * the status bar's orientation are process-wide settings held in function-local statics;
 * currentSize() feeds the stored orientation to sizeInOrientation(), which consults the version to
 * decide whether to swap the sides.
 */
#include "App/AppDimensions.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

#include "Platform/UI/Application.h"
#include "Platform/UI/MainThreadCheck.h"

namespace lumora {

namespace {

std::string& versionSetting() {
    static std::string version = "8.0";
    return version;
}

InterfaceOrientation& orientationSetting() {
    static InterfaceOrientation orientation = InterfaceOrientation::Portrait;
    return orientation;
}

// The number at `pos` (digits only; anything else counts as 0) and the
// position after the next dot.
unsigned long long nextPart(const std::string& text, std::size_t& pos) {
    unsigned long long value = 0;
    while (pos < text.size() && text[pos] != '.') {
        const char c = text[pos++];
        // The test before multiplying stops overflow: a part grows to at most 9,999,999,999 and
        // further digits are dropped.
        if (std::isdigit(static_cast<unsigned char>(c)) && value < 1'000'000'000ULL) value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (pos < text.size()) ++pos;  // the dot
    return value;
}

}  // namespace

int AppDimensions::compareVersions(const std::string& a, const std::string& b) {
    std::size_t pa = 0;
    std::size_t pb = 0;
    // Runs until both texts are used up; the shorter one yields 0 from then on, so "8" equals
    // "8.0" and "8.0.1" is greater.
    while (pa < a.size() || pb < b.size()) {
        const auto x = nextPart(a, pa);
        const auto y = nextPart(b, pb);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

platform::Size AppDimensions::sizeInOrientation(InterfaceOrientation orientation) {
    platform::assertMainThread();
    auto& app = platform::Application::sharedApplication();
    platform::Size size = app.screenBounds().size;
    const bool landscape =
        orientation == InterfaceOrientation::LandscapeLeft || orientation == InterfaceOrientation::LandscapeRight;
    if (landscape && compareVersions(systemVersion(), "8.0") < 0) std::swap(size.width, size.height);
    if (!app.isStatusBarHidden()) {
        const platform::Rect bar = app.statusBarFrame();
        // The bar's thickness is its smaller side whichever way its frame is turned: 320 by 20 and
        // 20 by 320 both take 20 off.
        size.height -= std::min(bar.width(), bar.height());
    }
    return size;
}

platform::Size AppDimensions::currentSize() { return sizeInOrientation(statusBarOrientation()); }

const std::string& AppDimensions::systemVersion() { return versionSetting(); }

void AppDimensions::setSystemVersion(std::string version) { versionSetting() = std::move(version); }

InterfaceOrientation AppDimensions::statusBarOrientation() { return orientationSetting(); }

void AppDimensions::setStatusBarOrientation(InterfaceOrientation orientation) { orientationSetting() = orientation; }

}  // namespace lumora
