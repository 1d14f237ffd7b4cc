// The shell's activation flows: the authentication navigation, the flows of
// the public and enterprise directories and the access-control server, the
// authentication statuses, and the links that open the application.
#include <cctype>
#include <filesystem>
#include <map>
#include <vector>

#include "App/Activation/ActivateAppViewController.h"
#include "App/Activation/RequestActivationViewController.h"
#include "App/Activation/VerifyHostnameEnterpriseViewController.h"
#include "App/Dashboard/DashBoardViewController.h"
#include "App/Kit/AppAdditions.h"
#include "App/Kit/Cloud/BoxManager.h"
#include "App/Kit/Cloud/CloudStorageHolders.h"
#include "App/Kit/Cloud/DropboxManager.h"
#include "App/Kit/Screens/DirectoryTypes.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Screens/UserDefaultKeys.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/SecureStore/KeychainAppService.h"
#include "App/Shell/KV_LumoraAppDelegate.h"
#include "Destinations/AccessControl/KVACAuthorizationViewController.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/Storyboard.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Helpers/LumoraTypes.h"
#include "Services/Helpers/PPLConfigurationConstants.h"
#include "Services/Helpers/StringHelper.h"
#include "Services/Helpers/TextCompare.h"

namespace lumora {

namespace {

// The user default that sends even an activated public account back to the sign-up. activatePPL
// reads it and sets it back to false once it goes to the sign-up.
constexpr const char* kResetActivationKey = "resetActivation";
constexpr const char* kServiceSelectionScene = "ServiceSelection";
// Compared with className() of the screens on the stack, so it must equal the class name that the
// scene above reports; otherwise openServiceSelection would push a second selection.
constexpr const char* kServiceSelectionClass = "ServiceSelectionTableViewController";
constexpr const char* kAccessControlScene = "KVACAuthentication";
// These tags mark the two account-reset alerts, and alertViewClickedButtonAtIndex tells them by
// the tag alone. An alert whose button should do nothing more must carry another value, as the
// connection alert does with 0.
constexpr int kPublicResetTag = 2222;
constexpr int kEnterpriseResetTag = 2112;
const platform::Duration kAppIdWaitStep = platform::milliseconds(200);

std::string upperCased(std::string text) {
    // The cast matters: std::toupper is undefined for a negative char, which a byte above 127 can
    // be where char is signed. The change is made byte by byte, so it suits schemes and type names
    // rather than general text.
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string lowerCased(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A link's query read as pairs: split at every "=" and "&", part 0 with
// part 1 and so on; a last part without a value is ignored and a later key
// replaces an earlier one. Values are percent-decoded.
std::map<std::string, std::string> queryPairs(const std::string& query) {
    // For example "dir=x&activationtag=ab" splits into dir, x, activationtag, ab and gives two
    // pairs. Since "=" and "&" both split, a value holding either has to arrive percent-encoded,
    // or the later keys and values shift by one.
    std::vector<std::string> parts;
    std::string part;
    for (char c : query) {
        if (c == '=' || c == '&') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // The last part has no separator behind it, so it is added here. An empty query therefore
    // gives one empty part and, by the loop's bound, no pair.
    parts.push_back(part);
    std::map<std::string, std::string> pairs;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        // A value that cannot be decoded is kept as it came. Keys are not decoded, so they must be
        // written plainly in the link.
        pairs[parts[i]] = StringHelper::stringFromUrlDecode(parts[i + 1]).value_or(parts[i + 1]);
    }
    return pairs;
}

// The file behind a "file:" link, only when it is a regular file: a pipe or
// a device would block the main thread that copies it.
std::optional<std::filesystem::path> regularFileOfLink(const std::string& url) {
    constexpr std::string_view kFileScheme = "file://";
    // substr stops at the end of a shorter link, so a link such as "abc" simply compares unequal.
    // The scheme is matched in either case.
    if (lowerCased(url.substr(0, kFileScheme.size())) != kFileScheme) return std::nullopt;
    std::string rest = url.substr(kFileScheme.size());
    // "file://localhost/path" and "file:///path" name the same file.
    if (!rest.empty() && rest.front() != '/') {
        const auto slash = rest.find('/');
        // A link naming another host, or a host with no path behind it, is no local file and gives
        // nothing.
        if (slash == std::string::npos || lowerCased(rest.substr(0, slash)) != "localhost")
            return std::nullopt;
        rest = rest.substr(slash);
    }
    const auto decoded = StringHelper::stringFromUrlDecode(rest);
    // A zero byte would end the path early at the system call, so the file that is checked would
    // not be the one the link spells out.
    if (!decoded || decoded->empty() || decoded->find('\0') != std::string::npos) return std::nullopt;
    std::error_code error;
    const std::filesystem::path path(*decoded);
    // The overload with an error code reports a missing or unreadable path as false instead of
    // throwing into the link handler.
    if (!std::filesystem::is_regular_file(path, error) || error) return std::nullopt;
    return path;
}

// A missing account and an account without a recorded value both count as no mail sent, which
// leads the flows to the sign-up and not to the code screen.
bool hasSentEmail(const std::shared_ptr<UserAccount>& account) {
    return account && account->SentEmail().value_or(false);
}

}  // namespace

// ---- Incoming links ----

bool KV_LumoraAppDelegate::handleApplicationOpenURLSourceApplication(const std::string& url,
                                                                     const std::string&) {
    // The handlers are tried in a fixed order: activation link, the variant's hook, file, Dropbox,
    // Box. The first that takes the link ends the search, and the result tells whether one did. A
    // link without a colon has an empty scheme.
    const auto colon = url.find(':');
    const std::string scheme = colon == std::string::npos ? std::string() : lowerCased(url.substr(0, colon));
    const auto mark = url.find('?');
    std::string query = mark == std::string::npos ? std::string() : url.substr(mark + 1);
    // The fragment is cut off so that it does not end up in the last value: "activationtag=ab#x"
    // becomes "activationtag=ab".
    if (const auto hash = query.find('#'); hash != std::string::npos) query.resize(hash);
    // The link's scheme needs only to contain the application's one, so a longer scheme built
    // around it counts too. The link's side is lower case by now, so a variant's appURLScheme()
    // must return lower case to match.
    const bool ownScheme = scheme.find(appURLScheme()) != std::string::npos;
    // A link of the application's own scheme without a query ends here and does not reach
    // handleCustomURL.
    if (ownScheme && mark == std::string::npos) return false;
    // This looks for the word anywhere in the query, while handleActivationLink asks for a key of
    // exactly that name. Once the word is found, that method's answer is final and the handlers
    // below are not tried.
    if (ownScheme && query.find("activationtag") != std::string::npos) return handleActivationLink(query);

    if (handleCustomURL(url)) return true;
    if (auto file = regularFileOfLink(url)) {
        // File content is shown by the dashboard, so before the dashboard exists the link is
        // refused.
        if (!dashViewController_) return false;
        dashViewController_->loadHandleContent(file);
        return true;
    }
    if (dropboxManager_ && dropboxManager_->handleOpenURL(url)) return true;
    // The check for an empty callback scheme is needed because a link without a colon has an empty
    // scheme too, and the two would match.
    if (boxManager_ && !boxManager_->callbackScheme().empty() && scheme == boxManager_->callbackScheme()) {
        boxManager_->completeSignIn(url);
        return true;
    }
    return false;
}

// True means that the link was understood, not that an activation began: an unknown directory row
// or an account already activated also gives true. False is returned for a missing key or a type
// other than the public and enterprise ones.
bool KV_LumoraAppDelegate::handleActivationLink(const std::string& query) {
    const auto pairs = queryPairs(query);
    const auto dir = pairs.find("dir");
    const auto tag = pairs.find("activationtag");
    if (dir == pairs.end() || tag == pairs.end()) return false;
    // Raised to upper case so that the link may write the type in either case.
    const std::string type = upperCased(dir->second);
    if (type != kPublicDirectoryType && type != kEnterpriseDirectoryType) return false;
    // A link that launched the application waits for the framework, which
    // runs on this same loop.
    while (service().pplAppId().empty() && !stopping_->load()) {
        // Running the loop instead of sleeping lets the framework's start go on and set the
        // identifier, which is looked at again after each step. The stopping flag ends the wait if
        // the application closes first.
        platform::RunLoop::main().runFor(kAppIdWaitStep);
    }
    // Looked up after the wait, because the loop may have run other main-thread work in the
    // meantime.
    auto directory = DataAccessHelper::getDirectoryOfType(type);
    if (directory && !isAccountActivated(directory->UserAccount())) {
        // The text is set first, as awaitAccountAnswer puts the box on screen.
        if (activityIndicator_) activityIndicator_->setMessage(platform::localizedString("notification37"));
        // A link from outside is the shell's own work: it answers no screen.
        awaitAccountAnswer(nullptr, service().userTagActivationActivationTag(directory, tag->second));
    }
    if (activateAppViewController_) activateAppViewController_->dismissKeyboard();
    return true;
}

// ---- The authentication navigation ----

void KV_LumoraAppDelegate::startDefaultActivationFlow() {
    // When the terms are still open, checkForLicenseTerms has already brought up their flow and
    // the selection has to wait for a later call.
    if (checkForLicenseTerms()) openServiceSelection();
}

// This question has a side effect: when the terms are not accepted, it presents the authentication
// flow at its root before answering false.
bool KV_LumoraAppDelegate::checkForLicenseTerms() {
    if (platform::UserDefaults::standardUserDefaults().boolForKey(kTermsAcceptedKey)) return true;
    showAuthenticationFlow(true);
    return false;
}

bool KV_LumoraAppDelegate::isAtLeastOneServiceEnabled() {
    const auto directories = service().GetDirectoriesForSearch().size();
    // The access-control server is not among the searched directories, so it is added as one more.
    // With no directory and the server enabled, the sum is 1 and the answer is true.
    return directories + (KeychainAppService::isKVACEnabled() ? 1 : 0) > 0;
}

void KV_LumoraAppDelegate::openServiceSelection() {
    if (isAtLeastOneServiceEnabled() || !authNavControl_ || !authStoryboard_) return;
    // The whole stack is searched, not just its top, so a selection lying under other screens is
    // not pushed a second time.
    for (const auto& screen : authNavControl_->viewControllers()) {
        if (screen->className() == kServiceSelectionClass) return;
    }
    auto selection = authStoryboard_->instantiateViewControllerWithIdentifier(kServiceSelectionScene);
    if (!selection) return;
    authNavControl_->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
    authNavControl_->pushViewController(selection, true);
    // The flow may already be on screen, and then the push alone shows the selection; presenting
    // the same stack again is avoided.
    if (navControl_ && navControl_->presentedViewController() != authNavControl_) {
        navControl_->presentViewController(authNavControl_, true);
    }
}

// With toRoot false the screens already on the stack stay, and callers push on top of them. With
// toRoot true the stack is cut back to its first screen whether or not it had to be presented.
void KV_LumoraAppDelegate::showAuthenticationFlow(bool toRoot) {
    if (!authNavControl_ || !navControl_) return;
    if (navControl_->presentedViewController() != authNavControl_) {
        authNavControl_->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
        navControl_->presentViewController(authNavControl_, true);
    }
    if (toRoot) authNavControl_->popToRootViewControllerAnimated(false);
}

void KV_LumoraAppDelegate::hideAuthenticationFlow() {
    hideAuthenticationFlowThen({});
}

// The stack goes back to its root even when the flow is not on screen, so the next showing starts
// from the first screen. `then` runs after the dismissal, or at once when there is nothing to
// dismiss.
void KV_LumoraAppDelegate::hideAuthenticationFlowThen(std::function<void()> then) {
    if (authNavControl_) {
        authNavControl_->popToRootViewControllerAnimated(false);
        // Closed by the screen that presents it: the flow's own stack would
        // close a sheet it presents instead.
        if (auto presenter = authNavControl_->presentingViewController()) {
            // `then` is moved into the dismissal, so the return below keeps it from being used
            // again here.
            presenter->dismissViewController(true, std::move(then));
            return;
        }
    }
    // hideAuthenticationFlow passes an empty function, and calling an empty std::function throws.
    if (then) then();
}

std::shared_ptr<platform::ViewController> KV_LumoraAppDelegate::authenticationTop() const {
    return authNavControl_ ? authNavControl_->topViewController() : nullptr;
}

void KV_LumoraAppDelegate::pushAuthenticationScreen(std::shared_ptr<platform::ViewController> screen,
                                                    bool animated) {
    // A null screen is ignored, so callers may pass on what the catalogue or
    // makeEnterpriseServerScreen returned without checking it.
    if (authNavControl_ && screen) authNavControl_->pushViewController(std::move(screen), animated);
}

void KV_LumoraAppDelegate::showActivityIndicator() {
    if (!activityIndicator_) return;
    // Taking the screen away first makes the box the shell's own, the kind that closeAnsweredBox
    // closes when it is given no asker.
    activityIndicator_->setScreen(nullptr);
    activityIndicator_->show();
}

void KV_LumoraAppDelegate::awaitAccountAnswer(const std::shared_ptr<platform::ViewController>& screen,
                                              AccountRequest request) {
    // The wait is recorded before the box is looked at, so the answer finds its screen even
    // without a wait box. `request` is the number that authArgsParse later hands to take().
    accountAnswer_.await(screen, request);
    if (!activityIndicator_) return;
    if (screen) {
        activityIndicator_->showFor(screen);
    } else {
        showActivityIndicator();
    }
}

void KV_LumoraAppDelegate::closeAnsweredBox(const std::shared_ptr<platform::ViewController>& asker) {
    if (!activityIndicator_) return;
    if (asker) {
        activityIndicator_->closeFor(*asker);
    } else {
        activityIndicator_->closeIfOfNoScreen();
    }
}

void KV_LumoraAppDelegate::closeAnsweredBoxLater(const std::shared_ptr<platform::ViewController>& asker) {
    // The screen is held weakly so that the queued step does not keep it alive. `ofScreen` records
    // whether there was one at all, since an expired weak pointer looks the same as one that was
    // empty from the start.
    reports_.post(
        [this, asker = std::weak_ptr<platform::ViewController>(asker), ofScreen = asker != nullptr] {
            if (!ofScreen) {
                closeAnsweredBox(nullptr);
            } else if (auto screen = asker.lock()) {
                closeAnsweredBox(screen);
            } else if (activityIndicator_) {
                // The asking screen went before the step ran. The box is closed only if its own
                // screen is gone, so a box that other work has taken since stays up.
                activityIndicator_->closeIfItsScreenWasLetGo();
            }
        });
}

void KV_LumoraAppDelegate::closeActivityIndicatorLater() {
    // This close asks for no owner, unlike closeAnsweredBoxLater. The box is held weakly and may
    // be gone when the step runs.
    reports_.post([box = std::weak_ptr<CustomActivityView>(activityIndicator_)] {
        if (auto b = box.lock()) b->close();
    });
}

void KV_LumoraAppDelegate::notifyUserActivViewMT(const std::string& message,
                                                 const std::shared_ptr<platform::ViewController>& asker) {
    if (!activityIndicator_) return;
    activityIndicator_->setMessage(message);
    // With an asker the box is taken over for that screen. Without one, a box already showing
    // keeps its holder and changes only its text.
    if (asker) {
        activityIndicator_->showFor(asker);
    } else if (!activityIndicator_->isShowing()) {
        showActivityIndicator();
    }
}

void KV_LumoraAppDelegate::getUserTag(const std::string& directoryType,
                                      const std::shared_ptr<platform::ViewController>& screen) {
    if (activityIndicator_) activityIndicator_->setMessage(platform::localizedString("notification8"));
    auto directory = DataAccessHelper::getDirectoryOfType(upperCased(directoryType));
    awaitAccountAnswer(screen, directory ? service().getNewUserTag(directory) : kNoAccountRequest);
}

std::shared_ptr<platform::ViewController> KV_LumoraAppDelegate::makeEnterpriseServerScreen(bool showBack) {
    auto screen = ScreenCatalogue::shared().makeAs<VerifyHostnameEnterpriseViewController>(
        "VerifyHostnameEnterpriseViewController");
    if (!screen) return nullptr;
    screen->setShowBackButton(showBack);
    return screen;
}

// ---- Flows ----

void KV_LumoraAppDelegate::pushSignUpScreen(const char* interface, bool showBack, bool animated) {
    // `interface` picks the public or enterprise layout. If the catalogue cannot make the screen,
    // nothing is pushed and the stack stays as it was.
    auto signUp = ScreenCatalogue::shared().makeAs<RequestActivationViewController>(
        "RequestActivationViewController", {interface});
    if (!signUp) return;
    signUp->setShowBackButton(showBack);
    pushAuthenticationScreen(signUp, animated);
}

void KV_LumoraAppDelegate::pushActivationCodeScreen(const char* interface, bool animated) {
    // Kept in a member because an activation link closes this screen's keyboard, and the
    // not-activated status compares the top screen with it.
    activateAppViewController_ =
        ScreenCatalogue::shared().makeAs<ActivateAppViewController>("ActivateAppViewController", {interface});
    pushAuthenticationScreen(activateAppViewController_, animated);
}

// Returns true only when the account is activated, no reset is pending and the service was not
// declined; then it just starts a synchronisation. Each other path answers false, having shown a
// screen or hidden the flow. Being offline adds a warning but does not change the answer.
bool KV_LumoraAppDelegate::activatePPL(bool showBack) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const bool reset = defaults.boolForKey(kResetActivationKey);
    const bool declined = defaults.boolForKey(kDeclinedPPLKey);
    auto directory = DataAccessHelper::getDirectoryOfType(kPublicDirectoryType);
    auto account = directory ? directory->UserAccount() : nullptr;
    // An account not activated and with no mail sent gives true and goes to the sign-up. Once the
    // mail is sent it gives false, and the flow goes on to the code screen below. A missing
    // account or a pending reset gives true whatever the rest says.
    const bool needsSignUp = !account || reset || (!isAccountActivated(account) && !hasSentEmail(account));
    // `reset` was read before, so clearing the stored flag does not change needsSignUp for this
    // call. The offline path may run this twice, and the second run writes the same value.
    auto clearReset = [&] {
        if (!reset) return;
        defaults.setBool(kResetActivationKey, false);
        defaults.synchronize();
    };
    // Offline, this can run twice in one call. With showBack true, the second run finds the
    // sign-up on top and does nothing; with showBack false, showAuthenticationFlow has cut the
    // stack to its root in between and the sign-up is pushed anew. One sign-up remains either way.
    auto pushSignUpUnlessOnTop = [&] {
        if (std::dynamic_pointer_cast<RequestActivationViewController>(authenticationTop())) return;
        pushSignUpScreen(RequestActivationViewController::kPublicInterface, showBack, false);
    };

    auto reach = service().internetReach();
    if (reach && reach->currentReachabilityStatus() == platform::Reachability::NetworkStatus::NotReachable) {
        auto alert = std::make_shared<platform::AlertView>(
            platform::localizedString("Warning"), platform::localizedString("notification9"),
            std::weak_ptr<platform::AlertViewDelegate>{}, platform::localizedString("Dismiss"),
            std::vector<std::string>{});
        alert->show();
        if (needsSignUp) {
            clearReset();
            showAuthenticationFlow(!showBack);
            pushSignUpUnlessOnTop();
        }
    }
    // Checked after the offline part, so a sign-up shown there is taken down again when the user
    // has declined this service.
    if (declined) {
        hideAuthenticationFlow();
        return false;
    }
    if (needsSignUp) {
        clearReset();
        showAuthenticationFlow(!showBack);
        pushSignUpUnlessOnTop();
        // The sign-up on top takes the tag's answer.
        getUserTag(kPublicDirectoryType, authenticationTop());
        return false;
    }
    if (!isAccountActivated(account)) {
        showAuthenticationFlow(!showBack);
        // The sign-up goes beneath the code screen, so going back from the code leads to the place
        // where a new one can be requested.
        pushSignUpScreen(RequestActivationViewController::kPublicInterface, showBack, false);
        pushActivationCodeScreen(ActivateAppViewController::kPublicInterface, false);
        return false;
    }
    service().syncDirectories();
    return true;
}

// Returns true on every path, so unlike activatePPL the result does not tell whether the account
// is activated.
bool KV_LumoraAppDelegate::activateEnterprise(bool showBack) {
    auto directory = DataAccessHelper::getDirectoryOfType(kEnterpriseDirectoryType);
    const auto address = directory ? directory->DirectoryUrl() : std::nullopt;
    auto account = directory ? directory->UserAccount() : nullptr;
    // Without a server address or an account there is nothing to sign up to, so the flow starts at
    // the server screen. The address is tested for presence before its content is read.
    if (!directory || !address || address->empty() || !account) {
        showAuthenticationFlow(!showBack);
        pushAuthenticationScreen(makeEnterpriseServerScreen(showBack), showBack);
        return true;
    }
    if (!isAccountActivated(account)) {
        const bool sent = hasSentEmail(account);
        // The stack is not cut back here: the server screen, the sign-up and, once the mail was
        // sent, the code screen are laid on what is there, so the user can step back through them.
        showAuthenticationFlow(false);
        pushAuthenticationScreen(makeEnterpriseServerScreen(showBack), false);
        // Only the last screen pushed may be animated. With showBack true and the mail sent, this
        // push is still and the next one moves; with no mail sent, this one is last and moves.
        pushSignUpScreen(RequestActivationViewController::kEnterpriseInterface, showBack, !sent && showBack);
        if (sent) pushActivationCodeScreen(ActivateAppViewController::kEnterpriseInterface, showBack);
        return true;
    }
    hideAuthenticationFlow();
    service().syncDirectories();
    return true;
}

bool KV_LumoraAppDelegate::activateKVAC(bool showBack) {
    showAuthenticationFlow(!showBack);
    auto screen = authStoryboard_
                      ? authStoryboard_->instantiateViewControllerWithIdentifier(kAccessControlScene)
                      : nullptr;
    // A missing scene leaves the flow at whatever screen it shows, and the request still counts as
    // handled.
    if (!screen) return true;
    if (auto signIn = std::dynamic_pointer_cast<KVACAuthorizationViewController>(screen)) {
        signIn->setShowBackButton(showBack);
    }
    if (!showBack) {
        // Opened from the settings over the flow's first screens: its way
        // back leaves the flow for the screen the user came from, never
        // into the terms and the first start's service selection.
        std::weak_ptr<KV_LumoraAppDelegate> weak = weak_from_this();
        // The button's action holds the shell weakly, so a screen that outlives the shell neither
        // keeps it alive nor calls into it.
        AppAdditions::setBackButton(*screen, [weak] {
            if (auto self = weak.lock()) self->hideAuthenticationFlow();
        });
    }
    pushAuthenticationScreen(screen, showBack);
    return true;
}

// The type is compared exactly, with no change of case, so callers pass the type constants
// themselves. False for an unknown type looks the same as activatePPL's false.
bool KV_LumoraAppDelegate::activateDirectoryType(const std::string& type, bool showBack) {
    if (type == kPublicDirectoryType) return activatePPL(showBack);
    if (type == kEnterpriseDirectoryType) return activateEnterprise(showBack);
    if (type == kAccessControlType) return activateKVAC(showBack);
    return false;
}

void KV_LumoraAppDelegate::dismissSettingsPopover() {
    if (auto popover = dashViewController_ ? dashViewController_->settingsPopover() : nullptr)
        popover->dismissPopoverAnimated(false);
}

// ---- Authentication statuses ----

std::string KV_LumoraAppDelegate::getAuthenticationErrorMessage(const std::shared_ptr<LMDirectory>& directory,
                                                                PPLAuthorizationStatus status) const {
    // A missing directory is treated as one without a type. The kind of directory matters only for
    // a failed tag request; the other messages are shared.
    const bool enterprise =
        PPLConfigurationConstants::DirectoryType(directory ? directory->Type() : std::nullopt) ==
        DirectoryTypeCode::ENTERPRISE;
    if (status == PPLAuthorizationStatus::ErrorRequestingUserTag)
        return platform::localizedString(enterprise ? "notification71" : "notification69");
    if (status == PPLAuthorizationStatus::ErrorActivating) return platform::localizedString("notification11");
    return platform::localizedString("notification69");
}

void KV_LumoraAppDelegate::showShellAlert(const std::string& titleKey, const std::string& messageKey,
                                          const std::string& buttonKey, int tag) {
    // The first three arguments are localisation keys, not finished text. shared_from_this()
    // requires that a shared pointer already owns the shell, so this cannot be called from the
    // constructor.
    auto alert = std::make_shared<platform::AlertView>(
        platform::localizedString(titleKey), platform::localizedString(messageKey),
        std::static_pointer_cast<platform::AlertViewDelegate>(shared_from_this()),
        platform::localizedString(buttonKey), std::vector<std::string>{});
    alert->setTag(tag);
    alert->show();
}

void KV_LumoraAppDelegate::authArgsParse(PPLAuthorizationStatus status,
                                         std::optional<platform::ObjectId> directoryRow,
                                         AccountRequest request) {
    // A status without a directory row is dropped before the pending answer is taken, so that wait
    // remains recorded.
    if (!directoryRow) return;
    // The merge comes before the lookup: the status may concern rows that another thread has just
    // saved, and the main context would otherwise show the account as it was before.
    mergePendingSaveNotificationsMT();
    auto main = DataModelService::sharedDataModelService().managedObjectContext();
    auto directory = main ? main->objectWithId<LMDirectory>(*directoryRow) : nullptr;
    if (!directory) return;
    const bool enterprise =
        directory->Type() && equalsIgnoringCase(*directory->Type(), kEnterpriseDirectoryType);
    auto top = authenticationTop();
    using A = PPLAuthorizationStatus;
    // A reset is the service's word on the account, whoever asked: every
    // other status answers the screen whose request it ends.
    const bool reset = status == A::UserTagReset || status == A::EnterpriseUserTagReset;
    std::shared_ptr<platform::ViewController> asker;
    if (!reset) {
        auto answer = accountAnswer_.take(
            request, activityIndicator_, "authentication status " + std::to_string(static_cast<int>(status)));
        // The answer is not to be acted on for a screen, so no screen or alert is touched here and
        // only the effects on the account are kept.
        if (!answer.actOn) {
            keepAccountEffects(status, directory);
            return;
        }
        asker = std::move(answer.screen);
    }
    switch (status) {
        case A::ErrorRequestingUserTag:
        case A::ErrorRequestingActivation:
        case A::ErrorActivating: {
            closeAnsweredBox(asker);
            auto reach = service().internetReach();
            const bool offline = reach && reach->currentReachabilityStatus() ==
                                              platform::Reachability::NetworkStatus::NotReachable;
            // Offline, the cause is known and a banner on the flow tells it; otherwise the status
            // picks the alert's text. A missing reachability object counts as online.
            if (!offline) {
                auto alert = std::make_shared<platform::AlertView>(
                    platform::localizedString("Activation Error"),
                    getAuthenticationErrorMessage(directory, status),
                    std::static_pointer_cast<platform::AlertViewDelegate>(shared_from_this()),
                    platform::localizedString("Dismiss"), std::vector<std::string>{});
                // The failure of a screen's work is told on that screen.
                alert->setScreen(asker);
                alert->show();
            } else if (authNavControl_) {
                NotificationView::showNotificationTypeWithTimerDelegateShowView(
                    platform::localizedString("notification9"), NotificationViewType::Error, true, {},
                    authNavControl_->view());
            }
            return;
        }
        case A::UserTagActivated:
            // The synchronisation that follows answers the same screen.
            accountAnswer_.await(asker, kSyncAfterActivation);
            notifyUserActivViewMT(platform::localizedString("notification10"), asker);
            // Set before the synchronisation starts, so that a status arriving from it finds the
            // directory it belongs to.
            currentAuthentication_ = directory;
            service().syncDirectories();
            return;
        case A::UserTagNotActivated: {
            showAuthenticationFlow(false);
            // Read again because presenting the flow may have changed what is on top.
            top = authenticationTop();
            auto signUp = std::dynamic_pointer_cast<RequestActivationViewController>(top);
            if (!enterprise) {
                closeAnsweredBox(asker);
                // The user has already given an address on the sign-up, so the code is requested
                // for it without asking again. With an empty address the sign-up simply stays
                // open.
                if (signUp && !signUp->emailAdress().empty()) signUp->requestActivCode(signUp->emailAdress());
            } else if (top != activateAppViewController_ && !signUp) {
                auto screen =
                    ScreenCatalogue::shared().make("RequestActivationViewController",
                                                   {RequestActivationViewController::kEnterpriseInterface});
                closeAnsweredBox(asker);
                pushAuthenticationScreen(screen, true);
            } else {
                // The code screen or a sign-up is already on top, so nothing is pushed and only
                // the box goes, once the main loop turns.
                closeAnsweredBoxLater(asker);
            }
            return;
        }
        case A::UserTagActivationRequested: {
            closeAnsweredBox(asker);
            if (!enterprise) {
                if (auto signUp = std::dynamic_pointer_cast<RequestActivationViewController>(top)) {
                    // The address is cleared because the request has been made; a later
                    // not-activated status would otherwise find it and request another code.
                    signUp->setEmailAdress({});
                } else if (std::dynamic_pointer_cast<ActivateAppViewController>(top)) {
                    // The code screen is already in front, so a second one is not laid over it.
                    return;
                }
                pushActivationCodeScreen(ActivateAppViewController::kPublicInterface, true);
            } else {
                pushActivationCodeScreen(ActivateAppViewController::kEnterpriseInterface, true);
            }
            return;
        }
        case A::UserTagActivationUnauthorized:
            closeAnsweredBoxLater(asker);
            return;
        case A::UserTagReset:
            // Screens opened under the lost account are left first, then the alert tells why. Its
            // tag makes the button lead to the service selection.
            if (navControl_) navControl_->popToRootViewControllerAnimated(false);
            closeActivityIndicatorLater();
            showShellAlert("User not authorized", "notification88", "Ok", kPublicResetTag);
            return;
        case A::EnterpriseUserTagReset:
            if (navControl_) navControl_->popToRootViewControllerAnimated(false);
            closeActivityIndicatorLater();
            // With the account gone, the next activateEnterprise finds none and starts again at
            // the server screen. The change is saved before the screens are cut back.
            directory->setUserAccount(nullptr);
            main->saveOrLog("the enterprise account taken away");
            if (std::dynamic_pointer_cast<ActivateAppViewController>(authenticationTop()) &&
                authNavControl_) {
                // Two pops take away the code screen and the sign-up that activateEnterprise lays
                // beneath it: root, server, sign-up, code becomes root, server.
                authNavControl_->popViewControllerAnimated(false);
                authNavControl_->popViewControllerAnimated(false);
            }
            showShellAlert("User not authorized", "notification88", "Ok", kEnterpriseResetTag);
            return;
        default:
            if (PPLConfigurationConstants::DirectoryType(directory->Type()) ==
                DirectoryTypeCode::ENTERPRISE) {
                // A status not named above means that the enterprise directory is no longer valid,
                // so it is disabled; a public one is left as it is. The alert below has tag 0, so
                // its button opens nothing.
                service().disableDirectory(directory);
            }
            if (authNavControl_) authNavControl_->popToRootViewControllerAnimated(false);
            closeAnsweredBoxLater(asker);
            showShellAlert("Connection Error", "notification12", "Dismiss", 0);
            return;
    }
}

void KV_LumoraAppDelegate::keepAccountEffects(PPLAuthorizationStatus status,
                                              const std::shared_ptr<LMDirectory>& directory) {
    using A = PPLAuthorizationStatus;
    switch (status) {
        case A::UserTagActivated:
            // The account is activated: its directories are brought up to
            // date, with no banner for a screen that went.
            service().syncDirectories();
            return;
        // These statuses concern the screen that asked and change nothing on the account here, so
        // nothing is left to do once that screen is gone.
        case A::ErrorRequestingUserTag:
        case A::ErrorRequestingActivation:
        case A::ErrorActivating:
        case A::UserTagNotActivated:
        case A::UserTagActivationRequested:
        case A::UserTagActivationUnauthorized:
            return;
        default:
            // The same step as the default case of authArgsParse, without its alert or change of
            // screens. The two resets do not come here, as authArgsParse handles them without
            // taking an answer.
            if (PPLConfigurationConstants::DirectoryType(directory->Type()) == DirectoryTypeCode::ENTERPRISE)
                service().disableDirectory(directory);
            return;
    }
}

void KV_LumoraAppDelegate::alertViewClickedButtonAtIndex(platform::AlertView& alert, int) {
    // The button's index does not matter, as the tag decides. openServiceSelection itself does
    // nothing while another service is still enabled, so losing one of two accounts leaves the
    // user where they are.
    if (alert.tag() == kPublicResetTag || alert.tag() == kEnterpriseResetTag) openServiceSelection();
}

}  // namespace lumora
