#pragma once

#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Services/Helpers/LumoraTypes.h"
#include "Services/Parsers/KVACFile.h"

namespace platform {
class NavigationController;
class Timer;
class ViewController;
}  // namespace platform

namespace lumora {

class BoxManager;
class CustomActivityView;
class DropboxManager;
class KVLumoraService;
class LMDirectory;

// What screens may ask of the application shell, and all they may ask: the
// shell implements it, screens reach it through shellServices() and never
// name the shell's class, so that a screen folder builds without the shell
// and the shell can change behind this line. Main thread only.
class ShellServices {
public:
    virtual ~ShellServices() = default;

    // The service facade the shell configured.
    virtual KVLumoraService& service() const = 0;
    // The main navigation stack (the dashboard at its root).
    virtual std::shared_ptr<platform::NavigationController> navControl() const = 0;

    // The shell's wait box, shown over the whole window: the shell's own
    // (showActivityIndicator), or the box of a screen's work, drawn only
    // while that screen is shown (CustomActivityView::showFor).
    virtual std::shared_ptr<CustomActivityView> activityIndicator() const = 0;
    virtual void showActivityIndicator() = 0;
    // The synchronisation after an activation, awaited as account work
    // (the facade numbers no synchronisation).
    static constexpr AccountRequest kSyncAfterActivation = std::numeric_limits<AccountRequest>::max();
    // Account work of `screen` went out to the service as `request` (the
    // facade's number of a user tag, the activation mail, an activation;
    // kSyncAfterActivation): the wait box shows for it, and the
    // authentication status that ends that request is the screen's answer.
    // A later request of the same screen takes the place of an earlier
    // one, whose answer then ends nothing the screen waits for. The shell
    // acts on an answer only while its screen still stands in the flow
    // (shown, or covered there); for a screen that has gone, or a request
    // that another took the place of, it keeps what the answer did to the
    // account and shows nothing of it: no alert, wait box, banner or next
    // screen (logged).
    virtual void awaitAccountAnswer(const std::shared_ptr<platform::ViewController>& screen,
                                    AccountRequest request) = 0;

    // The activation flow: shown from its start or where it stands, hidden.
    virtual void showAuthenticationFlow(bool toRoot) = 0;
    virtual void hideAuthenticationFlow() = 0;
    virtual void openServiceSelection() = 0;
    virtual bool isAtLeastOneServiceEnabled() = 0;
    // A sign-in succeeded: closes the wait box and the activation flow,
    // then shows the message as a success banner and refreshes the settings.
    virtual void showSuccessNotification(const std::string& message) = 0;
    // Starts the activation of a directory type (kPublicDirectoryType,
    // kEnterpriseDirectoryType, kAccessControlType); false when it did not
    // start. showBack gives its first screen a way back.
    virtual bool activateDirectoryType(const std::string& type, bool showBack) = 0;
    // Asks the service for a new user tag of the directory type, as account
    // work of `screen` (awaitAccountAnswer).
    virtual void getUserTag(const std::string& directoryType,
                            const std::shared_ptr<platform::ViewController>& screen) = 0;
    // The directory whose activation awaits its synchronisation.
    virtual void setCurrentAuthentication(std::shared_ptr<LMDirectory> directory) = 0;

    // Merges the saves of other threads into the main data context now.
    virtual void mergePendingSaveNotifications() = 0;
    // Held while saves are merged into the main data context and while a
    // screen reads stored objects for display.
    virtual std::recursive_mutex& mergeLock() const = 0;
    // The content source of the print under way (the job's "source").
    virtual void setSourceToPrint(std::string source) = 0;
    virtual std::string sourceToPrint() const = 0;

    // The settings screen the dashboard opened, and its popover on a tablet.
    virtual void setMoreViewController(std::shared_ptr<platform::ViewController> screen) = 0;
    virtual void dismissSettingsPopover() = 0;

    // The access-control server's files the user picked for release at a
    // printer: the file list writes them, the print screen reads and empties
    // them. Empty at start.
    virtual const std::vector<KVACFile>& kvacSelectedFiles() const = 0;
    virtual void setKvacSelectedFiles(std::vector<KVACFile> files) = 0;
    // The job screens' one refresh timer, held here so that it outlives the
    // screen that made it (and keeps alive what its block holds) until a
    // job screen invalidates and clears it. None at start.
    virtual std::shared_ptr<platform::Timer> jobHistoryUpdateTimer() const = 0;
    virtual void setJobHistoryUpdateTimer(std::shared_ptr<platform::Timer> timer) = 0;

    // The cloud-storage sign-in holders; nothing before the launch.
    virtual DropboxManager* dropboxManager() const = 0;
    virtual BoxManager* boxManager() const = 0;
};

// The running shell: the application object's delegate when it is one,
// else nothing (a screen used on its own, in a test).
std::shared_ptr<ShellServices> shellServices();

}  // namespace lumora
