#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Screens/PluginViewController.h"
#include "Email/Model/EmailAccount.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Control.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewDataSource.h"
#include "Platform/UI/TableViewDelegate.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextFieldDelegate.h"

namespace platform {
class AlertView;
}

namespace lumora {

// The mail account form: address, password, description, server and its
// security. It checks what is typed (7-bit text only), refuses an account
// without the address, the server or the password or without SSL and TLS,
// stores the account in the secure store and opens the account list. The
// password field is secure: its text is never drawn or described. Main
// thread.
class EmailPluginConfigProviderViewController : public PluginViewController,
                                                public platform::TableViewDataSource,
                                                public platform::TableViewDelegate,
                                                public platform::TextFieldDelegate {
public:
    static constexpr const char* kInterfaceName = "EmailPluginConfigProviderViewController";
    // Each control carries the tag of the account field it edits.
    static constexpr int kAddressTag = 1000;
    static constexpr int kPasswordTag = 1001;
    static constexpr int kDescriptionTag = 1002;
    static constexpr int kHostnameTag = 1003;
    static constexpr int kUseSSLTag = 1004;
    static constexpr int kUseTLSTag = 1005;
    // How far the form's rows move up while the description or the server
    // is edited, so that the keyboard leaves the field in view.
    static constexpr double kFieldShift = 80.0;
    static constexpr double kRowHeight = 40.0;
    static constexpr double kFieldWidth = 180.0;
    // The fields' typed text: the form's blue.
    static constexpr platform::Color kFieldTextColor{66, 95, 143, 255};
    static constexpr double kFieldHeight = 25.0;

    enum class Row { Address, Password, Description, Hostname, UseSSL, UseTLS };

    // A new blank account.
    EmailPluginConfigProviderViewController();
    // A provider's preset account.
    explicit EmailPluginConfigProviderViewController(std::shared_ptr<EmailAccount> account);
    // A stored account and its row in the account list.
    EmailPluginConfigProviderViewController(std::shared_ptr<EmailAccount> account, std::size_t position);
    std::string className() const override { return kInterfaceName; }

    // Text survives the 7-bit round trip: every character is ASCII.
    static bool isSevenBitText(const std::string& text);
    // The row at that place of a form for the protocol (1 IMAP, 0 POP3).
    static std::optional<Row> rowAt(std::int32_t protocol, const platform::IndexPath& ip);

    void doneConfiguring();
    void back();
    void animateTextField(platform::TextField& field, bool up);
    // The application is about to resign active: a shifted field ends its
    // editing, which moves the form back.
    void applicationDidEnterBackground();

    std::size_t numberOfSectionsInTableView(platform::TableView&) override { return 2; }
    std::size_t tableViewNumberOfRowsInSection(platform::TableView& table, std::size_t section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& table, const platform::IndexPath& ip) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                           const platform::IndexPath&) override {
        return kRowHeight;
    }
    std::optional<double> tableViewHeightForHeaderInSection(platform::TableView&, std::size_t) override {
        return 30.0;
    }
    std::shared_ptr<platform::View> tableViewViewForHeaderInSection(platform::TableView&,
                                                                    std::size_t section) override;

    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    bool textFieldShouldReturn(platform::TextField& field) override;

    const std::shared_ptr<EmailAccount>& emailAccount() const { return emailAccount_; }
    const std::vector<std::shared_ptr<platform::Control>>& confArray() const { return confArray_; }
    const std::shared_ptr<platform::TableView>& configTableView() const { return configTableView_; }
    platform::TextField* animatedTextField() const { return animatedTextField_; }
    std::optional<std::size_t> position() const { return position_; }
    double rcellsPositionX() const { return rcellsPositionX_; }
    double leftCellsPositionLimit() const { return leftCellsPositionLimit_; }
    // The control of a row once its cell was built, else nothing.
    std::shared_ptr<platform::Control> controlForRow(Row row) const;
    // The alert shown last (the refusals and the 7-bit rule).
    const std::shared_ptr<platform::AlertView>& lastAlert() const { return lastAlert_; }

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    void setDoneEnabled(bool on);
    void showAlert(const std::string& titleKey, const std::string& messageKey);
    std::shared_ptr<platform::TableViewCell> buildCell(Row row, const std::string& title);

    std::shared_ptr<EmailAccount> emailAccount_;
    std::optional<std::size_t> position_;
    std::shared_ptr<platform::TableView> configTableView_;
    std::vector<std::shared_ptr<platform::Control>> confArray_;
    // Each row's cell and control are made once.
    std::map<Row, std::shared_ptr<platform::TableViewCell>> cells_;
    std::map<Row, std::shared_ptr<platform::Control>> controls_;
    double rcellsPositionX_ = 110.0;
    double leftCellsPositionLimit_ = 90.0;
    platform::TextField* animatedTextField_ = nullptr;
    platform::NotificationObserver resignObserver_;
    std::shared_ptr<platform::AlertView> lastAlert_;
};

}  // namespace lumora
