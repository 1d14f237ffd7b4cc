/*
 * Holds the logic the screens share: ordering services, choosing their icons, describing the
 * device and sizing labels. Sorting first reads each service into a SortKey, then compares only
 * those keys with the function chosen for the method. An icon is decided as plain data first and
 * turned into an image in a second step, so the decision can be used without loading anything. The
 * device name goes from the system's code through a fixed table. Nothing here keeps state between
 * calls.
 */
#include "App/Kit/Helpers/InterfaceHelper.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Foundation/UnicodeText.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextMeasure.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Secure.h"
#include "Services/DataModel/Service.h"
#include "Services/Facade/ImageProvider.h"
#include "Services/Facade/KVLumoraService.h"

namespace lumora {
namespace {

// The values one sort compares, read once per service (each read goes
// through the service's context).
struct SortKey {
    // A usable distance: present, a number, integer part not 0.
    std::optional<float> distance;
    // Non-zero Top values only.
    std::optional<std::int64_t> top;
    // Filled only for the sort by name, which leaves the other two fields empty.
    std::optional<std::string> name;
};

// A NaN must not reach the sort: it compares false with everything, which breaks the ordering
// std::stable_sort relies on. By the integer part, 0.9 and -0.5 give nothing, while 1.2 is kept.
std::optional<float> usableDistance(const Service& service) {
    const auto distance = service.GeoDistance();
    if (!distance) return std::nullopt;
    // Distances below one metre are what the service sends when it does not
    // know the distance.
    if (std::isnan(*distance) || std::trunc(*distance) == 0) return std::nullopt;
    // Distances that become equal as floats count as a tie: 16777216 and 16777217 do, and keep
    // their order.
    return static_cast<float>(*distance);
}

SortKey sortKeyOf(const std::shared_ptr<Service>& service, int method) {
    SortKey key;
    // A null entry is allowed and gets an empty key, so it sorts like a service whose values are
    // missing: last by distance, first by name.
    if (!service) return key;
    if (method == InterfaceHelper::kSortByName) {
        key.name = service->Name();
        return key;
    }
    key.distance = usableDistance(*service);
    if (method == InterfaceHelper::kSortTopThenDistance) {
        if (const auto top = service->Top(); top && *top != 0) key.top = top;
    }
    return key;
}

// Nearest first; missing distances after every known one.
bool nearerThan(const SortKey& a, const SortKey& b) {
    // Checking a first makes two missing distances a tie, as a strict ordering needs; neither may
    // come before the other.
    if (!a.distance) return false;
    if (!b.distance) return true;
    return *a.distance < *b.distance;
}

// Distance decides only between two services without a Top. Tops 2 and 1 and a service without one
// 5 m away come out as 1, 2, then the near one; equal Tops keep their order whatever their
// distances.
bool topThenNearer(const SortKey& a, const SortKey& b) {
    if (a.top.has_value() != b.top.has_value()) return a.top.has_value();
    if (a.top) return *a.top < *b.top;
    return nearerThan(a, b);
}

// The reverse of nearerThan: b is checked first, so a missing name goes to the front and two
// missing names tie.
bool nameBefore(const SortKey& a, const SortKey& b) {
    if (!b.name) return false;
    if (!a.name) return true;
    return *a.name < *b.name;
}

// Both views point at string literals, which live as long as the program.
struct DeviceName {
    std::string_view code;
    std::string_view name;
};

constexpr DeviceName kDeviceNames[] = {
    {"iPhone1,1", "iPhone 1G"},
    {"iPhone1,2", "iPhone 3G"},
    {"iPhone2,1", "iPhone 3GS"},
    {"iPhone3,1", "iPhone 4"},
    {"iPhone3,3", "Verizon iPhone 4"},
    {"iPhone4,1", "iPhone 4S"},
    {"iPhone5,1", "iPhone 5"},
    {"iPhone5,2", "iPhone 5 (GSM+CDMA)"},
    {"iPod1,1", "iPod Touch 1G"},
    {"iPod2,1", "iPod Touch 2G"},
    {"iPod3,1", "iPod Touch 3G"},
    {"iPod4,1", "iPod Touch 4G"},
    {"iPod5,1", "iPod Touch 5G"},
    {"iPad1,1", "iPad"},
    {"iPad2,1", "iPad 2 (WiFi)"},
    {"iPad2,2", "iPad 2 (GSM)"},
    {"iPad2,3", "iPad 2 (CDMA)"},
    {"iPad2,4", "iPad 2 (WiFi Rev-A)"},
    {"iPad3,1", "iPad 3 (WiFi)"},
    {"iPad3,2", "iPad 3 (Verizon)"},
    {"iPad3,3", "iPad 3 (AT&T)"},
    {"iPad3,4", "iPad 4 (WiFi)"},
    {"iPad3,5", "iPad 4"},
    {"iPad3,6", "iPad 4 (GSM+CDMA)"},
    {"i386", "Simulator"},
    {"x86_64", "Simulator"},
};

}  // namespace

void InterfaceHelper::sortResultsUsingMethodForArray(int method,
                                                     std::vector<std::shared_ptr<Service>>& services) {
    bool (*before)(const SortKey&, const SortKey&) = nullptr;
    switch (method) {
        case kSortTopThenDistance:
            before = topThenNearer;
            break;
        case kSortByName:
            before = nameBefore;
            break;
        case kSortByDistance:
            before = nearerThan;
            break;
        default:
            // Leaves before anything is moved out of the list, so an unknown method cannot disturb
            // it.
            return;
    }
    std::vector<std::pair<SortKey, std::shared_ptr<Service>>> keyed;
    keyed.reserve(services.size());
    // std::move is only a cast here; the pointer is taken inside emplace_back, after sortKeyOf has
    // read the service. From then on the list holds null pointers until the last loop refills it.
    for (auto& service : services) keyed.emplace_back(sortKeyOf(service, method), std::move(service));
    // Stability matters because ties are common, for example among services without a distance.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [before](const auto& a, const auto& b) { return before(a.first, b.first); });
    for (std::size_t i = 0; i < keyed.size(); ++i) services[i] = std::move(keyed[i].second);
}

// The order of the checks is the priority. The Wi-Fi directory is settled before the service is
// looked at, so a null service still gets that icon. The secure icon is chosen before the status
// is read, so a secure service shows it whether online or not.
std::optional<InterfaceHelper::ServiceIcon> InterfaceHelper::serviceIconDirectorySmallIcon(
    const std::shared_ptr<Service>& service, const std::shared_ptr<LMDirectory>& directory, bool smallIcon) {
    if (!directory) return std::nullopt;
    if (directory->isWIFI()) return ServiceIcon{kWifiIconName, std::nullopt};
    // Leaves the resource name empty and sets the number; a set imageType is how the image lookup
    // tells the two kinds apart.
    const auto pick = [smallIcon](int large, int small) {
        return ServiceIcon{{}, smallIcon ? small : large};
    };
    if (!service) return pick(kIconOfflineLarge, kIconOfflineSmall);
    if (service->Secure() && directory->isEnterprise()) return pick(kIconSecureLarge, kIconSecureSmall);
    // Full case folding: the same answer in every locale (a Turkish locale's
    // own lower case of "ONLINE" would not be "online").
    const auto status = service->Status();
    if (status && platform::UnicodeText::equalsIgnoringCase(*status, "online")) {
        // An unknown colour ability counts as monochrome.
        if (service->DeviceColor().value_or(false)) return pick(kIconColourLarge, kIconColourSmall);
        return pick(kIconMonochromeLarge, kIconMonochromeSmall);
    }
    // Reached for a missing status as well as for any text other than "online".
    return pick(kIconOfflineLarge, kIconOfflineSmall);
}

std::shared_ptr<platform::Image> InterfaceHelper::getServiceIconDirectorySmallIcon(
    const std::shared_ptr<Service>& service, const std::shared_ptr<LMDirectory>& directory, bool smallIcon) {
    const auto icon = serviceIconDirectorySmallIcon(service, directory, smallIcon);
    if (!icon) return nullptr;
    if (!icon->imageType) return platform::Image::imageNamed(icon->resourceName);
    // smallIcon plays no part here any more: the number already stands for the size, such as 5 for
    // large colour and 1 for small.
    return KVLumoraService::sharedKVLumoraService().imageProvider().getImageDirectory(*icon->imageType,
                                                                                      directory);
}

std::optional<std::string> InterfaceHelper::devicePlatformCode() {
    struct utsname system {};
    // An empty machine name counts as a failure, so a returned code is never empty.
    if (::uname(&system) != 0 || system.machine[0] == '\0') return std::nullopt;
    return std::string(system.machine);
}

std::optional<std::string> InterfaceHelper::devicePlatformString() {
    const auto code = devicePlatformCode();
    if (!code) return std::nullopt;
    // Nothing is answered only when the code could not be read; an unknown code still gives a
    // text, the code itself.
    return devicePlatformStringForCode(*code);
}

std::string InterfaceHelper::devicePlatformStringForCode(const std::string& code) {
    for (const auto& device : kDeviceNames) {
        if (device.code == code) return std::string(device.name);
    }
    return code;
}

std::string InterfaceHelper::localeString() {
    const auto locale = platform::Locale::currentLocale();
    // The locale is asked for the name of its own identifier, which is why the text is in its own
    // language.
    return locale.displayNameForIdentifier(locale.identifier());
}

std::string InterfaceHelper::getAppVersion() {
    return platform::MainBundle::applicationVersion();
}

platform::Rect InterfaceHelper::adjustUILabelHeightWithMax(const platform::Label& label, double maxHeight) {
    platform::Rect frame = label.frame();
    const double needed = platform::TextMeasure::sizeOfText(label.text(), label.fontSize(), frame.width(), 0,
                                                            label.isBold(), label.leadColor().has_value())
                              .height;
    // With a maximum of 40, a text needing 55 gets 40 and one needing 18 gets 18. Only this copy
    // of the frame changes; the caller has to set it on the label.
    frame.size.height = std::min(needed, maxHeight);
    return frame;
}

platform::Rect InterfaceHelper::adjustUILabelHeight(const platform::Label& label) {
    // No real text height reaches this limit, so the measured height is always the one taken.
    return adjustUILabelHeightWithMax(label, static_cast<double>(std::numeric_limits<float>::max()));
}

// The text is left to the caller. Set it before calling adjustUILabelHeight, which measures the
// text the label has at that moment.
std::shared_ptr<platform::Label> InterfaceHelper::pageLabel(platform::Rect frame, double fontSize, bool bold,
                                                            platform::Color colour) {
    auto label = std::make_shared<platform::Label>(frame);
    label->setFontSize(fontSize);
    label->setBold(bold);
    label->setTextColor(colour);
    label->setBackgroundColor(platform::Color{0, 0, 0, 0});
    return label;
}

}  // namespace lumora
