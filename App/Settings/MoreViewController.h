#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Screens/StaticTable.h"
#include "App/Kit/Threads/BackgroundAction.h"
#include "App/Kit/Threads/ScreenListener.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/MailComposeViewController.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/ViewController.h"

namespace platform {
class AlertView;
class SegmentedControl;
}  // namespace platform

namespace lumora {

class CustomActivityView;
class ShellServices;
class LMDirectory;

// The settings: the print services switched on and off (enterprise
// printing, public print locations, the access-control server), the linked
// Box and Dropbox accounts, the distance unit, the job confirmation, the
// support mail and the About screen. One scrolling table written as rows of
// data (the kit's StaticTable) whose getters read the stored state each
// time a row comes into view, so a switch always ends up showing the real
// state.
//
// The service rows describe each service, name the account in use and, for
// the enterprise and access-control servers, tell how secure the stored
// connection is (trusted by the system, a certificate the user accepted,
// or not secured).
//
// The screen listens to the facade while it is on screen, and while a
// sign-out it started waits for its answer (a job's details may cover it
// meanwhile), and to the application and the Box client while it exists; each
// observation ends with the screen, so a notification never reaches a
// screen that is gone (a new settings screen is made every time the
// settings open). Main thread, except the listener operations.
//
// A sign-out runs behind the screen's own wait box
// (CustomActivityView::showFor). Covered (a job's details pushed over it on
// a phone), the box is covered with it and back with it while the sign-out
// runs; an answer that comes meanwhile waits for the person: its failure is
// the screen's alert, and the service selection that follows a last service
// signed out opens when the screen is shown again. Gone (a tablet's popover
// closed by a job notification, popped, let go), the screen closes its box,
// and its late answer shows nothing: no alert, no service selection. The
// sign-out's removal of the directory is kept and merged all the same, and
// the log says what was dropped.
class MoreViewController : public platform::ViewController,
                           public platform::MailComposeViewControllerDelegate,
                           public ScreenListener {
public:
    static constexpr const char* kInterfaceName = "MoreViewController";
    static constexpr int kLabelTag = StaticTable::kRowLabelTag;
    static constexpr int kDescriptionTag = 5002;
    static constexpr int kControlTag = StaticTable::kRowControlTag;
    // The row's pictures (service icon, notice icon), rebuilt with the rest.
    static constexpr int kPictureTag = 5004;
    // Notifications of the Box client's session.
    static constexpr const char* kBoxDidLoginNotification = "BoxOAuth2SessionDidBecomeAuthenticated";
    static constexpr const char* kBoxDidFailNotification = "BoxOAuth2SessionDidReceiveAuthenticationError";
    static constexpr const char* kBoxRefreshFailedNotification = "BoxOAuth2SessionDidReceiveRefreshError";
    // The support address of the print service.
    static constexpr const char* kSupportAddress = "support@kvlumora.example";

    MoreViewController();
    ~MoreViewController() override;
    std::string className() const override { return "MoreViewController"; }

    void reloadTableonMainThread();
    // Reads the accounts again at the main loop's next turn, while the
    // screen lives.
    void reloadTableLater();
    void back();
    void home();

    // Switches and the segmented control.
    void switchChangedForEnterprise(bool on);
    void switchChangedForPublic(bool on);
    void switchChangedForKVAC(bool on);
    void switchChangedForAutoselectLastUsedPrinter(bool on);
    void switchChangedJobConfirmation(bool on);
    void switchChangedForMetricSystem(int segment);
    void switchChangedForDropbox(bool on);
    void switchChangedForBox(bool on);
    void dropboxLogin();
    void dropboxLogout();
    void boxLogin();
    void boxLogout();
    void boxUserDidLogin();
    void boxUserDidNotLogin();
    void applicationDidBecomeActive();
    void openServiceSelectionScreen();

    // Listener operation (worker thread).
    void directoryDisabled(const DirectoryDisableEvent& event) override;
    void mailComposeControllerDidFinish(platform::MailComposeViewController& composer,
                                        platform::MailComposeResult,
                                        const std::optional<platform::Error>&) override;

    // Account descriptions and connection-security notices.
    static std::shared_ptr<platform::TextView> returnActivationLabel(const std::string& text);
    static std::shared_ptr<platform::TextView> returnEnterpriseDescription();
    static std::shared_ptr<platform::TextView> returnPPLDescription();
    static std::shared_ptr<platform::TextView> returnKVACDescription();
    static std::shared_ptr<platform::TextView> returnTrustedWarningescription();
    static std::shared_ptr<platform::TextView> returnSelfSignedWarningDescription();
    static std::shared_ptr<platform::TextView> returnUnsecureWarningDescription();
    std::optional<std::int64_t> checkEnterpriseSecurityLevel() const;
    std::optional<std::int64_t> checkKVACSecurityLevel() const;
    void createEnterpriseWarningMessage(std::int64_t level);
    void createKVACWarningMessage(std::int64_t level);

    // State, for the shell and tests.
    bool didSelectRow() const { return didSelectRow_; }
    std::shared_ptr<platform::TableView> moreTableView() const { return moreTableView_; }
    std::shared_ptr<platform::Label> versionLabel() const { return versionLabel_; }
    std::shared_ptr<CustomActivityView> loadingView() const { return loadingView_; }
    std::shared_ptr<platform::ImageView> warningIconEnterprise() const { return warningIconEnterprise_; }
    std::shared_ptr<platform::Label> warningTextEnterprise() const { return warningTextEnterprise_; }
    std::shared_ptr<platform::TextView> warningDescriptionEnterprise() const {
        return warningDescriptionEnterprise_;
    }
    std::shared_ptr<platform::ImageView> warningIconKVAC() const { return warningIconKVAC_; }
    std::shared_ptr<platform::Label> warningTextKVAC() const { return warningTextKVAC_; }
    std::shared_ptr<platform::TextView> warningDescriptionKVAC() const { return warningDescriptionKVAC_; }

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    struct Notice {
        std::shared_ptr<platform::ImageView>* icon;
        std::shared_ptr<platform::Label>* text;
        std::shared_ptr<platform::TextView>* description;
    };
    static void buildNotice(const Notice& notice, std::int64_t level);
    static void forgetNotice(const Notice& notice);
    Notice enterpriseNotice() {
        return {&warningIconEnterprise_, &warningTextEnterprise_, &warningDescriptionEnterprise_};
    }
    Notice kvacNotice() { return {&warningIconKVAC_, &warningTextKVAC_, &warningDescriptionKVAC_}; }
    // A service row's description, account lines and notice.
    void addServiceBlock(platform::TableViewCell& cell, std::shared_ptr<platform::TextView> description,
                         const std::optional<std::string>& account, double extraHeight, const char* icon,
                         double iconDrop, const Notice* notice, std::optional<std::int64_t> level);
    double serviceRowHeight(const std::shared_ptr<platform::TextView>& description, bool on, double extra,
                            const std::shared_ptr<platform::TextView>* notice,
                            const std::shared_ptr<platform::ImageView>* noticeIcon) const;
    std::vector<StaticSection> tableRows();
    void sendSupportMail();
    void openAbout();
    void dismissSettingsPopover();
    void showFailure(const std::string& message);
    // Signs the directory out behind the screen's wait box, which shows the
    // text of the key.
    void signOut(const std::shared_ptr<LMDirectory>& directory, const char* messageKey);
    // The screen has gone from what is on screen: what its sign-out would
    // still show goes with it, for the log's `why`.
    void leave(const char* why);

    std::shared_ptr<platform::Label> versionLabel_;
    std::shared_ptr<platform::TableView> moreTableView_;
    std::shared_ptr<StaticTable> rows_;
    std::shared_ptr<platform::View> blockView_;
    std::shared_ptr<CustomActivityView> loadingView_;
    // A failure told on the screen, which waits for the person while the
    // screen is covered.
    std::shared_ptr<platform::AlertView> failureAlert_;
    // A sign-out that left no service ended while the screen was covered:
    // the service selection opens when the person is back.
    bool serviceSelectionOnReturn_ = false;
    bool didSelectRow_ = false;
    FacadeListening listening_;
    std::shared_ptr<platform::ImageView> warningIconEnterprise_;
    std::shared_ptr<platform::Label> warningTextEnterprise_;
    std::shared_ptr<platform::TextView> warningDescriptionEnterprise_;
    std::shared_ptr<platform::ImageView> warningIconKVAC_;
    std::shared_ptr<platform::Label> warningTextKVAC_;
    std::shared_ptr<platform::TextView> warningDescriptionKVAC_;
    // Ended with the screen.
    std::vector<platform::NotificationObserver> observers_;
    std::weak_ptr<ShellServices> shell_;
    // Brings the observed notices to the screen on the main thread, while
    // it lives.
    BackgroundAction reports_;
};

}  // namespace lumora
