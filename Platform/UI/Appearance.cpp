/*
 * Holds one shared record of bar and item appearance, made on first use and handed out by
 * reference, so callers write straight into it.
 */
#include "Platform/UI/Appearance.h"

#include "Platform/Foundation/DeviceState.h"

namespace platform {

namespace {
struct Proxies {
    Appearance::NavigationBar navigationBar;
    Appearance::TabBarItem tabBarItem;
};
Proxies& proxies() {
    static Proxies p;
    return p;
}
}  // namespace

Appearance::NavigationBar& Appearance::navigationBar() {
    return proxies().navigationBar;
}
Appearance::TabBarItem& Appearance::tabBarItem() {
    return proxies().tabBarItem;
}

bool Appearance::navigationBarOffersBarTintColor() {
    return compareVersions(DeviceState::current().profile.systemVersion, "7.0") >= 0;
}

void Appearance::reset() {
    // Assigned in place, so references handed out earlier stay valid and see the cleared values.
    proxies() = Proxies{};
}

}  // namespace platform
