#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "App/Kit/Screens/PluginViewController.h"
#include "Email/Model/EmailAccount.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewDataSource.h"
#include "Platform/UI/TableViewDelegate.h"

namespace lumora {

// One row of the provider chooser: how it is labelled and what a new
// account of that provider starts with.
struct EmailProviderPreset {
    const char* label;
    bool localized;  // the label is a localisation key
    std::int32_t protocol;
    bool useSSL;
    bool useTLS;
    std::int32_t provider;
    const char* hostname;  // nothing: the user names the server
};

// The provider chooser: seven mail providers; a tap makes a new account
// preset for the provider and opens the account form on it. The first
// screen of the mail source while no account is stored. Main thread.
class EmailPluginChooseProviderViewController : public PluginViewController,
                                                public platform::TableViewDataSource,
                                                public platform::TableViewDelegate {
public:
    static constexpr const char* kInterfaceName = "EmailPluginChooseProviderViewController";
    static constexpr std::size_t kProviderCount = 7;
    static const std::array<EmailProviderPreset, kProviderCount>& presets();
    // A new account as the row presets it; nothing for a row that does not
    // exist.
    static std::shared_ptr<EmailAccount> presetAccount(std::size_t row);
    static std::string rowLabel(std::size_t row);

    EmailPluginChooseProviderViewController() : PluginViewController(kInterfaceName) {}
    std::string className() const override { return kInterfaceName; }

    void back();
    void home();

    std::size_t tableViewNumberOfRowsInSection(platform::TableView& table, std::size_t section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& table, const platform::IndexPath& ip) override;
    std::optional<double> tableViewHeightForHeaderInSection(platform::TableView&, std::size_t) override {
        return 30.0;
    }
    std::shared_ptr<platform::View> tableViewViewForHeaderInSection(platform::TableView&,
                                                                    std::size_t) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView& table, const platform::IndexPath& ip) override;

    const std::shared_ptr<platform::TableView>& providerTableView() const { return providerTableView_; }
    bool didSelectRow() const { return didSelectRow_; }

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidAppear(bool animated) override;

private:
    std::shared_ptr<platform::TableView> providerTableView_;
    bool didSelectRow_ = false;
};

}  // namespace lumora
