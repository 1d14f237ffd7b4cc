#pragma once

#include <memory>
#include <optional>
#include <string>

#include "App/Kit/Screens/PluginViewController.h"
#include "App/Kit/Threads/BackgroundAction.h"
#include "App/SecureStore/DataKeychain.h"
#include "Platform/UI/AlertViewDelegate.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewDataSource.h"
#include "Platform/UI/TableViewDelegate.h"

namespace platform {
class AlertView;
}

namespace lumora {

// The stored mail accounts: a row opens the account's inbox, in edit mode
// its form; rows are deleted by a swipe or in edit mode; the add row opens
// the provider chooser. Each time it appears it removes the stored accounts
// that use neither SSL nor TLS and says how many went. Main thread.
class EmailPluginListProviderViewController : public PluginViewController,
                                              public platform::TableViewDataSource,
                                              public platform::TableViewDelegate,
                                              public platform::AlertViewDelegate {
public:
    static constexpr const char* kInterfaceName = "EmailPluginListProviderViewController";
    static constexpr int kInsecureAlertTag = 1001;

    EmailPluginListProviderViewController() : PluginViewController(kInterfaceName) {}
    std::string className() const override { return kInterfaceName; }

    void updateEmailAccounts();
    // Removes the accounts without SSL and TLS from the store and the list;
    // answers how many went.
    int checkUnsecureAccounts();
    void editProviders();
    void cancel();
    void back();
    void home();

    std::size_t numberOfSectionsInTableView(platform::TableView&) override { return 2; }
    std::size_t tableViewNumberOfRowsInSection(platform::TableView& table, std::size_t section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& table, const platform::IndexPath& ip) override;
    bool tableViewCanEditRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) override {
        return ip.section == 0;
    }
    void tableViewCommitEditingStyleForRowAtIndexPath(platform::TableView& table,
                                                      platform::TableViewCellEditingStyle style,
                                                      const platform::IndexPath& ip) override;
    std::optional<double> tableViewHeightForHeaderInSection(platform::TableView&, std::size_t) override {
        return 30.0;
    }
    std::shared_ptr<platform::View> tableViewViewForHeaderInSection(platform::TableView&,
                                                                    std::size_t section) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView& table, const platform::IndexPath& ip) override;
    // A swipe's delete offer shows Cancel in place of Edit until it ends.
    void tableViewWillBeginEditingRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override {
        setRightButton(true);
    }
    void tableViewDidEndEditingRowAtIndexPath(platform::TableView& table,
                                              const platform::IndexPath&) override {
        if (!table.isEditing()) setRightButton(false);
    }
    void alertViewDidDismissWithButtonIndex(platform::AlertView& alert, int buttonIndex) override;

    const std::shared_ptr<platform::TableView>& listProviderTableView() const {
        return listProviderTableView_;
    }
    const EmailAccountList& accountsArray() const { return accountsArray_; }
    bool didSelectRow() const { return didSelectRow_; }
    const std::shared_ptr<platform::AlertView>& insecureAlert() const { return insecureAlert_; }

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidAppear(bool animated) override;

private:
    void setRightButton(bool editing);
    void push(std::shared_ptr<platform::ViewController> screen);
    void openChooser();

    std::shared_ptr<platform::TableView> listProviderTableView_;
    EmailAccountList accountsArray_;
    bool didSelectRow_ = false;
    std::shared_ptr<platform::AlertView> insecureAlert_;
    // The screen's deferred steps: nothing reaches it once it went.
    BackgroundAction deferred_;
};

}  // namespace lumora
