#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Screens/PendingPrint.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Threads/ScreenListener.h"
#include "Destinations/PendingContent/PendingContentSupport.h"
#include "Destinations/Results/SearchResultRow.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/SearchBar.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewDataSource.h"
#include "Platform/UI/TableViewDelegate.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

class LMDirectory;
class SearchLoadingView;
class Secure;
class Service;

// The printers of the user's enterprise directory: at first its stored
// secure printers, and the results of a search by words against the
// enterprise directory. A printer opens its details with the pending content
// it takes (of an e-mail body, the MHT rendition).
//
// The screen hears the facade from the moment its view loads until it
// leaves its stack (back, home); covered by the details it opened, it keeps
// listening. It acts on answers to its own searches only (tag
// "EnterpriseSearch"), and leaving cancels those and no other screen's.
// Main thread only.
class EnterpriseServicesViewController : public platform::ViewController,
                                         public PendingPrint,
                                         public ScreenListener,
                                         public platform::TableViewDataSource,
                                         public platform::TableViewDelegate {
public:
    static constexpr const char* kInterfaceName = "EnterpriseServicesViewController";
    static constexpr const char* kSearchTag = "EnterpriseSearch";

    // One row: a search result, or a stored secure row standing for its
    // printer.
    struct Entry {
        std::shared_ptr<Service> service;
        std::shared_ptr<Secure> secure;
        // The printer the row shows.
        std::shared_ptr<Service> shown() const;
    };

    EnterpriseServicesViewController();
    std::string className() const override { return "EnterpriseServicesViewController"; }

    // The content already filtered for the enterprise directory (copied
    // once; later calls change nothing once the view has loaded).
    void setPendingPrint(std::vector<std::shared_ptr<PrintableContent>> items,
                         std::shared_ptr<Service> service, bool showSwitchPrinterButton) override;

    // A search by the words (empty: every printer of the directory).
    void showSearchResults(const std::string& keywords);
    void back();

    // Facade notifications (main thread).
    void serviceSearchChanged(const ServiceSearchEvent& event) override;
    void imagesLoaded(const ImagesLoadedEvent& event) override;
    void connectionFailed(const platform::Error& error) override;
    void connectionTimedOut(const platform::Error& error) override;

    // The main-thread steps of the notifications.
    void updateUI(const std::vector<platform::ObjectId>& results);
    void reloadResultTableView();
    void directorySearchFinishedWithErrorMainThread(const std::string& message);

    // The table: one section, a row per entry.
    std::size_t numberOfSectionsInTableView(platform::TableView& table) override;
    std::size_t tableViewNumberOfRowsInSection(platform::TableView& table, std::size_t section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& table, const platform::IndexPath& ip) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView& table,
                                                           const platform::IndexPath& ip) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView& table, const platform::IndexPath& ip) override;

    // What the content's printer takes: the pending content without the
    // e-mail body rendition its directory does not take.
    PendingContent filterPrintContentAccordingToDirectory(const std::shared_ptr<Service>& service) const;

    // What a person and the tests read.
    const PendingContent& printContent() const { return printContent_; }
    const std::vector<Entry>& enterpriseArray() const { return enterpriseArray_; }
    const std::vector<std::shared_ptr<Secure>>& enterpriseSecureArray() const {
        return enterpriseSecureArray_;
    }
    bool isListening() const { return listening_.isListening(); }
    std::shared_ptr<platform::TableView> resultTableView() const { return resultTableView_; }
    std::shared_ptr<platform::View> emptyEnterprise() const { return emptyEnterprise_; }
    std::shared_ptr<platform::SearchBar> serviceSearchBar() const { return serviceSearchBar_; }
    std::shared_ptr<platform::View> searchBlackLayer() const { return searchBlackLayer_; }
    std::shared_ptr<SearchLoadingView> loadingView() const { return loadingView_; }

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    void loadSecurePrinters();
    void showBanner(const std::string& text);
    void leave();
    void layoutContent();

    PendingContent printContent_;
    bool contentTaken_ = false;
    std::shared_ptr<LMDirectory> enterprise_;
    std::vector<std::shared_ptr<Secure>> enterpriseSecureArray_;
    std::vector<Entry> enterpriseArray_;
    bool didSelectRow_ = false;

    std::shared_ptr<platform::SearchBar> serviceSearchBar_;
    // Its bar's delegate: the dimming while it is edited, the search key.
    std::shared_ptr<platform::SearchBarDelegate> searchBarDelegate_;
    std::shared_ptr<platform::TableView> resultTableView_;
    std::shared_ptr<SearchLoadingView> loadingView_;
    std::shared_ptr<platform::View> emptyEnterprise_;
    std::shared_ptr<platform::Label> emptyTitleLabel_;
    std::shared_ptr<platform::Label> emptyTextLabel_;
    std::shared_ptr<platform::View> searchBlackLayer_;
    std::shared_ptr<platform::View> errorNotificationContainer_;
    ResultRowBackgrounds backgrounds_;
    FacadeListening listening_;
};

}  // namespace lumora
