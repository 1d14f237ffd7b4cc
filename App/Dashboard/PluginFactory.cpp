/*
 * Turns a source index into its label, icons and screen, all read from one constant table. Lookups
 * go through a range check that answers null outside 0 to 6, and each caller then picks its own
 * fallback. Building a screen also depends on the kept mail accounts, the kind of device and the
 * shell's navigation, so the same index can give different screens at different times.
 */
#include "App/Dashboard/PluginFactory.h"

#include <array>
#include <cmath>
#include <set>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Screens/PluginViewController.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Screens/ShellServices.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"

namespace lumora {

namespace {

struct Source {
    const char* key;
    const char* icon;
    const char* iconSelected;
    const char* screen;
    const char* detail;         // nothing: never in a split view
    unsigned detailOption = 0;  // the empty pane's texts: 0 mail, 1 pictures
};

// A row's position is its source index, and view() treats row 0 as the mail source, so reordering
// rows changes behaviour. Keep the row count equal to kSourceCount: extra rows do not compile,
// while missing ones would leave null names at the end.
constexpr std::array<Source, PluginFactory::kSourceCount> kSources = {{
    {"Email", "__ico_mail_", "__ico_mailH_", "EmailPluginChooseProviderViewController",
     "DummyPluginViewController"},
    {"Pictures", "__ico_PICTURE_", "__ico_PICTUREH_", "ChoosePicturePluginViewController",
     "DummyPluginViewController", 1},
    {"Clipboard", "__ico_clip_", "__ico_clipH_", "ClipboardPluginViewController", nullptr},
    {"iTunes Shared", "__ico_files_", "__ico_filesH_", "iTunesSharedPluginViewController",
     "iTunesSharedPluginPreviewView"},
    {"Web", "__ico_WEB_", "__ico_WEBH_", "WebPluginViewController", nullptr},
    {"Dropbox", "__ico_dropbox_", "__ico_dropboxH_", "DropboxPluginViewController",
     "iTunesSharedPluginPreviewView"},
    {"Box", "__ico_box_", "__ico_boxH_", "BoxPluginViewController", "iTunesSharedPluginPreviewView"},
}};

constexpr const char* kEmptyPaneScreen = "DummyPluginViewController";
// The mail source opens the accounts list once an account is kept.
constexpr const char* kMailAccountsScreen = "EmailPluginListProviderViewController";

const Source* sourceAt(int index) {
    return index >= 0 && index < PluginFactory::kSourceCount ? &kSources[static_cast<std::size_t>(index)]
                                                             : nullptr;
}

// Looks for the png first, so a picture missing from the resources gives null and is not asked for
// by name.
std::shared_ptr<platform::Image> existingImage(const std::string& name) {
    if (!platform::MainBundle::pathForResource(name, "png")) return nullptr;
    return platform::Image::imageNamed(name);
}

// The tolerance is so small that in practice only a height of exactly 568 passes.
bool isTallPhoneScreen() {
    return std::fabs(platform::Application::sharedApplication().screenBounds().height() - 568) <
           2.220446049250313e-16;
}

}  // namespace

std::string PluginFactory::textLocId(int index) {
    const auto* s = sourceAt(index);
    return s ? s->key : "Default";
}

std::string PluginFactory::text(int index) {
    return platform::localizedString(textLocId(index));
}

std::string PluginFactory::iconForDevice(const std::string& baseName) {
    return isTallPhoneScreen() ? baseName + "4" : baseName;
}

// Index 2 gives "__ico_clip_", or "__ico_clip_4" on a 568 point screen; an index out of range gets
// the "pluginDummy" base name.
std::string PluginFactory::iconName(int index) {
    const auto* s = sourceAt(index);
    return iconForDevice(s ? s->icon : "pluginDummy");
}

// Has no placeholder, unlike iconName(): an index out of range gives nothing, which iconSelected()
// turns into a null image.
std::optional<std::string> PluginFactory::iconSelectedName(int index) {
    const auto* s = sourceAt(index);
    if (!s) return std::nullopt;
    return iconForDevice(s->iconSelected);
}

std::shared_ptr<platform::Image> PluginFactory::icon(int index) {
    return existingImage(iconName(index));
}

std::shared_ptr<platform::Image> PluginFactory::iconSelected(int index) {
    const auto name = iconSelectedName(index);
    return name ? existingImage(*name) : nullptr;
}

std::shared_ptr<platform::ViewController> PluginFactory::view(int index) {
    const auto* s = sourceAt(index);
    auto& catalogue = ScreenCatalogue::shared();
    if (!s) return catalogue.make(kEmptyPaneScreen);
    std::string screenName = s->screen;
    if (index == 0) {
        // Read again on each call, so the choice follows accounts added or removed since. No list
        // and an empty list both keep the provider chooser.
        const auto accounts = KeychainAppService::emails();
        if (accounts && !accounts->empty()) screenName = kMailAccountsScreen;
    }
    auto screen = catalogue.make(screenName);
    if (AppAdditions::isTablet() && s->detail != nullptr) {
        // Without a shell or its navigation the bar is left as it is, and the split view is still
        // built.
        if (auto shell = shellServices(); shell && shell->navControl()) {
            shell->navControl()->setNavigationBarHidden(true, true);
        }
        return PluginSplitViewController::splitControllerWithMasterAndDetail(
            screen, catalogue.make(s->detail, {.interface = {}, .option = s->detailOption}));
    }
    return screen;
}

// The set drops repeats, such as the preview pane shared by three sources, and makes the result
// sorted by name instead of in table order.
std::vector<std::string> PluginFactory::screenNames() {
    std::set<std::string> names = {kEmptyPaneScreen, kMailAccountsScreen};
    for (const auto& s : kSources) {
        names.insert(s.screen);
        if (s.detail != nullptr) names.insert(s.detail);
    }
    return {names.begin(), names.end()};
}

}  // namespace lumora
