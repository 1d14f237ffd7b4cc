/*
 * Fills the shared screen catalogue and then puts the storyboards onto it. The one function
 * registers the widget classes, then hands the same catalogue to each area's own register
 * function, which adds the screens of that area. A new area needs its include here and its call
 * ahead of the last step.
 */
#include "App/Shell/ScreenRegistration.h"

#include "App/About/AboutScreens.h"
#include "App/Activation/ActivationScreens.h"
#include "App/Dashboard/DashboardScreens.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Widgets/WidgetClasses.h"
#include "App/Settings/SettingsScreens.h"
#include "Destinations/AccessControl/AccessControlScreens.h"
#include "Destinations/Details/ServiceDetailsScreens.h"
#include "Destinations/Files/FileListScreens.h"
#include "Destinations/Location/LocationScreens.h"
#include "Destinations/Map/MapScreens.h"
#include "Destinations/Search/SearchScreens.h"
#include "Destinations/SelectPrinter/SelectPrinterScreens.h"
#include "Destinations/Terms/TermsAndSecurityScreens.h"
#include "Email/Accounts/EmailAccountScreens.h"
#include "Email/Inbox/InboxScreens.h"
#include "Jobs/Checkout/CheckoutScreens.h"
#include "Jobs/Detail/JobDetailScreens.h"
#include "Jobs/History/JobHistoryScreens.h"
#include "Sources/Clipboard/ClipboardScreens.h"
#include "Sources/CloudStorage/Box/BoxScreens.h"
#include "Sources/CloudStorage/Dropbox/DropboxScreens.h"
#include "Sources/Files/FileScreens.h"
#include "Sources/Photos/PhotoScreens.h"
#include "Sources/Web/WebPluginViewController.h"

namespace lumora {

void registerApplicationScreens() {
    // The lambda runs while this static is being initialised, so the language runs it once even
    // when two threads call together: the second waits and then finds it done. An exception would
    // leave the static uninitialised, and the next call would start again from the first
    // registration.
    static const bool registered = [] {
        registerWidgetInterfaceClasses();
        auto& catalogue = ScreenCatalogue::shared();
        registerActivationScreens(catalogue);
        registerAboutScreens(catalogue);
        registerDashboardScreens(catalogue);
        registerSettingsScreens(catalogue);
        registerPhotoScreens(catalogue);
        registerClipboardScreens(catalogue);
        registerWebScreens(catalogue);
        registerFileScreens(catalogue);
        registerDropboxScreens(catalogue);
        registerBoxScreens(catalogue);
        registerEmailAccountScreens(catalogue);
        registerEmailInboxScreens(catalogue);
        registerSelectPrinterScreens(catalogue);
        registerServiceDetailsScreens(catalogue);
        registerMapScreens(catalogue);
        registerSearchScreens(catalogue);
        registerFileListScreens(catalogue);
        registerLocationScreens(catalogue);
        registerTermsAndSecurityScreens(catalogue);
        registerCheckoutScreens(catalogue);
        registerJobHistoryScreens(catalogue);
        registerJobDetailScreens(catalogue);
        registerAccessControlScreens(catalogue);
        // Comes last, so that the catalogue already holds the screens above when the storyboards
        // begin to ask it for scenes.
        catalogue.serveStoryboards();
        return true;
    }();
    (void)registered;
}

}  // namespace lumora
