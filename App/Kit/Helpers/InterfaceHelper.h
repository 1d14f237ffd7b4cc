#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Graphics/Color.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Geometry.h"

namespace platform {
class Image;
class Label;
}  // namespace platform

namespace lumora {

class LMDirectory;
class Service;

// What the screens share: the application's colours, the order of search
// results, a service's icon, and descriptions of the device, its locale and
// the application for the support mail.
//
// Threads: the colours and texts any thread; the sort reads the services'
// attributes, so it runs on the thread of their context; the icon asks the
// shared facade's image provider and runs on the main thread.
class InterfaceHelper {
public:
    InterfaceHelper() = delete;

    // Sort methods of sortResultsUsingMethodForArray.
    static constexpr int kSortTopThenDistance = 0;
    static constexpr int kSortByName = 1;
    static constexpr int kSortByDistance = 2;

    // The large and small directory-image numbers of a service's icon.
    static constexpr int kIconSecureLarge = 8;
    static constexpr int kIconSecureSmall = 4;
    static constexpr int kIconColourLarge = 5;
    static constexpr int kIconColourSmall = 1;
    static constexpr int kIconMonochromeLarge = 6;
    static constexpr int kIconMonochromeSmall = 2;
    static constexpr int kIconOfflineLarge = 7;
    static constexpr int kIconOfflineSmall = 3;
    // The icon of every printer of the local network.
    static constexpr const char* kWifiIconName = "icon_airprint";

    static platform::Color mediumGrayColor() { return platform::Color::fromRgb(118, 118, 118); }
    static platform::Color lightBackgroundGrayColor() { return platform::Color::fromRgb(229, 232, 232); }
    static platform::Color kvBlueColor() { return platform::Color::fromRgb(0, 150, 214); }

    // Sorts the list in place, stably:
    //   0: top services (a non-zero Top) first, in ascending Top; then the
    //      others by distance as method 2. A service without Top is not a
    //      top service.
    //   1: by Name, plain case-sensitive comparison of the UTF-8 texts
    //      (code point order); services without a name first.
    //   2: by GeoDistance as single-precision values, nearest first;
    //      services without a distance, with a distance whose integer part
    //      is 0 (less than 1 m) or one that is not a number go last.
    //   any other: the list is left as it is.
    // Services that none of these tells apart keep their order.
    static void sortResultsUsingMethodForArray(int method, std::vector<std::shared_ptr<Service>>& services);

    // What a service's icon is: a resource image, or a directory image
    // number that the facade's image provider answers.
    struct ServiceIcon {
        std::string resourceName;
        std::optional<int> imageType;
        friend bool operator==(const ServiceIcon&, const ServiceIcon&) = default;
    };
    // Nothing without a directory; "icon_airprint" for the Wi-Fi directory;
    // else secure (a Secure record, enterprise directory), online colour,
    // online monochrome ("online" without regard to case), or not online.
    static std::optional<ServiceIcon> serviceIconDirectorySmallIcon(
        const std::shared_ptr<Service>& service, const std::shared_ptr<LMDirectory>& directory,
        bool smallIcon);
    // The icon image itself: the resource image, or the shared facade's
    // image provider's answer (a placeholder until the directory's images
    // have arrived). Nothing without a directory.
    static std::shared_ptr<platform::Image> getServiceIconDirectorySmallIcon(
        const std::shared_ptr<Service>& service, const std::shared_ptr<LMDirectory>& directory,
        bool smallIcon);

    // The machine's hardware name (uname's machine, "x86_64" on a PC);
    // nothing when it cannot be read.
    static std::optional<std::string> devicePlatformCode();
    // The device's name for the code (see devicePlatformStringForCode).
    static std::optional<std::string> devicePlatformString();
    // The name of a hardware model code ("iPhone5,2" is "iPhone 5
    // (GSM+CDMA)", "x86_64" "Simulator"); a code not known is answered as it
    // stands.
    static std::string devicePlatformStringForCode(const std::string& code);

    // The display name of the current locale in its own language
    // ("Deutsch (Deutschland)").
    static std::string localeString();

    // "<short version>.<build>" from the bundle's information dictionary
    // ("CFBundleShortVersionString", "CFBundleVersion"); a missing value is
    // an empty part.
    static std::string getAppVersion();

    // The label's frame with its height replaced by what its text takes at
    // its width and font (wrapping at words), at most maxHeight; 0 when it
    // has no text. The label is left as it is.
    static platform::Rect adjustUILabelHeightWithMax(const platform::Label& label, double maxHeight);
    // The same without a limit (the largest finite float).
    static platform::Rect adjustUILabelHeight(const platform::Label& label);
    // A label of a page built in code (the detail pages): its frame, font
    // size and weight and text colour, on a clear background.
    static std::shared_ptr<platform::Label> pageLabel(platform::Rect frame, double fontSize, bool bold,
                                                      platform::Color colour);

    // A plain bar button showing the named image, tinted mediumGrayColor,
    // with the image "1x1" as its background in the normal state. The
    // action stands for the target and its action: it captures the screen
    // by a plain or weak pointer.
    static std::shared_ptr<platform::BarButtonItem> barButtonWithImageAndActionForTarget(
        std::string_view imageName, platform::BarButtonItem::Action action);
    // A plain bar button with the title, tinted kvBlueColor.
    static std::shared_ptr<platform::BarButtonItem> barButtonBlueWithTextAndActionForTarget(
        std::string title, platform::BarButtonItem::Action action);
    // The first image becomes the normal background, the second the
    // highlighted and the selected one; both stretch between fixed caps of
    // 20 points at the left and the right (none at the top and bottom).
    static void configureButtonWithNormalBackgroundAndPressed(platform::Button& button,
                                                              std::string_view normal,
                                                              std::string_view pressed);
    static void configureBlueButton(platform::Button& button);
    static void configureGrayButton(platform::Button& button);
    // Shows the alert "Warning" / "hint71" with the buttons "Yes" (the
    // cancel button, index 0) and "No", carrying the tag; the delegate acts
    // on the answer. Answers the alert on screen.
    static std::shared_ptr<platform::AlertView> showHomeButtonAlertWithTag(
        std::weak_ptr<platform::AlertViewDelegate> delegate, int tag);
};

}  // namespace lumora
