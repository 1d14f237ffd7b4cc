#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class DeviceOrientation {
    Unknown,
    Portrait,
    PortraitUpsideDown,
    LandscapeLeft,
    LandscapeRight,
    FaceUp,
    FaceDown
};

enum class UserInterfaceIdiom { Phone, Pad };

// One kind of device the application can run as. Screen sizes are in points
// and upright; pixels are points times the scale.
struct DeviceProfile {
    std::string name;           // "phone480", "phone568", "tablet"
    std::string model;          // as the platform reports it: "iPhone", "iPad"
    std::string systemVersion;  // "8.4"
    UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone;
    double screenWidth = 0;  // points, portrait
    double screenHeight = 0;
    double scale = 2;

    double pixelWidth() const { return screenWidth * scale; }
    double pixelHeight() const { return screenHeight * scale; }
};

// What the device is right now: its profile and its physical orientation.
struct DeviceInfo {
    DeviceProfile profile;
    DeviceOrientation orientation = DeviceOrientation::Portrait;

    bool isPad() const { return profile.idiom == UserInterfaceIdiom::Pad; }
    bool isLandscape() const {
        return orientation == DeviceOrientation::LandscapeLeft ||
               orientation == DeviceOrientation::LandscapeRight;
    }
};

// The one place that says which device the application runs on. The screen
// layer, the dimension helpers, the popup manager and the request headers
// all read it; tests and the runner choose the profile. Request headers are
// built on worker threads, so every member may be called from any thread
// (reads take a copy under a lock). Orientation changes that the screen layer
// must hear about go through platform::Device on the main thread.
class DeviceState {
public:
    // The three profiles: phone 320x480, phone 320x568 and tablet 768x1024,
    // each at scale 2.
    static const std::vector<DeviceProfile>& profiles();
    static std::optional<DeviceProfile> profileNamed(std::string_view name);
    // "phone568", the profile the application starts with unless told.
    static const DeviceProfile& defaultProfile();

    static DeviceInfo current();
    static void setProfile(DeviceProfile profile);
    static void setSystemVersion(std::string version);
    static void setOrientation(DeviceOrientation orientation);
    // The default profile, upright.
    static void reset();
};

// Compares dotted version texts number by number ("8.0" < "10.1",
// "7" == "7.0"); a part that is not a number counts as 0.
int compareVersions(std::string_view a, std::string_view b);

}  // namespace platform
