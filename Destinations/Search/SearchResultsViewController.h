#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Threads/ScreenListener.h"
#include "Destinations/PendingContent/PendingContentSupport.h"
#include "Destinations/Results/SearchResultRow.h"
#include "Destinations/Search/KeywordSearchTaker.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ResizableImage.h"
#include "Platform/UI/SearchBar.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewDataSource.h"
#include "Platform/UI/TableViewDelegate.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

class NotificationView;
class SearchArguments;
class SearchLoadingView;
class Service;

// The print services a search by words found, grouped by how much of the
// pending content each one's directory takes (fully, partly, not at all).
// The user searches again with other words, sees the fully supporting
// services on the map, and opens a service's details with the content it
// takes.
//
// Searches: every request the screen sends or is handed carries its own tag
// ("SearhResultsController"), and the screen acts on answers of that tag
// only. It listens from the moment its view loads, before it sends its
// first search (an answer that comes before the screen appears is not
// lost), and at every appearance, until it disappears. A search of its own
// still running when it disappears is cancelled by tag (the nearby search
// of the screen beneath goes on) and sent again when the screen comes back.
// Main thread only.
class SearchResultsViewController : public platform::ViewController,
                                    public KeywordSearchTaker,
                                    public ScreenListener,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate {
public:
    static constexpr const char* kInterfaceName = "SearchResultsViewController";
    // Spelled so: the tag the service echoes back.
    static constexpr const char* kSearchTag = "SearhResultsController";
    static constexpr double kHeadHeight = 32;
    static constexpr double kFadeSeconds = 0.3;

    SearchResultsViewController();
    std::string className() const override { return "SearchResultsViewController"; }

    // The opener's hand-over; the arguments are tagged as the screen's own.
    // Once the view has loaded, later calls change nothing.
    void setKeywordSearch(std::vector<std::shared_ptr<PrintableContent>> printContent,
                          std::shared_ptr<SearchArguments> arguments) override;

    // Actions.
    void performSearch(const std::string& text);
    void map();
    void back();
    void home();

    // Facade notifications (main thread).
    void serviceSearchChanged(const ServiceSearchEvent& event) override;
    void imagesLoaded(const ImagesLoadedEvent& event) override;
    void connectionFailed(const platform::Error& error) override;
    void connectionTimedOut(const platform::Error& error) override;

    // The main-thread steps of the notifications.
    void updateUI(const std::vector<platform::ObjectId>& results);
    void directorySearchFinishedSuccessfullyMainThread();
    void directorySearchFinishedWithErrorMainThread(const std::string& message);
    void reloadResultTableView();
    void setResultsTableHidden(bool hidden);

    // The table: the three groups as sections 0, 1, 2.
    std::size_t numberOfSectionsInTableView(platform::TableView& table) override;
    std::size_t tableViewNumberOfRowsInSection(platform::TableView& table, std::size_t section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& table, const platform::IndexPath& ip) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(platform::TableView& table,
                                                                std::size_t section) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView& table,
                                                           const platform::IndexPath& ip) override;
    std::optional<double> tableViewHeightForHeaderInSection(platform::TableView& table,
                                                            std::size_t section) override;
    std::shared_ptr<platform::View> tableViewViewForHeaderInSection(platform::TableView& table,
                                                                    std::size_t section) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView& table, const platform::IndexPath& ip) override;

    // What a person and the tests read.
    const PendingContent& printContent() const { return printContent_; }
    const std::shared_ptr<SearchArguments>& searchArguments() const { return searchArguments_; }
    const std::vector<std::shared_ptr<Service>>& resultListArray() const { return resultListArray_; }
    const std::vector<std::shared_ptr<Service>>& resultListArrayPartial() const {
        return resultListArrayPartial_;
    }
    const std::vector<std::shared_ptr<Service>>& resultListArrayExcluded() const {
        return resultListArrayExcluded_;
    }
    bool isSearching() const { return searching_; }
    bool isListening() const { return listening_.isListening(); }
    std::shared_ptr<platform::TableView> resultTableView() const { return resultTableView_; }
    std::shared_ptr<platform::View> emptyView() const { return emptyView_; }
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
    void send(std::shared_ptr<SearchArguments> request);
    void cancelOwnSearch();
    void showBanner(const std::string& text);
    void closeBanner();
    void layoutContent();
    const std::vector<std::shared_ptr<Service>>* listOf(std::size_t section) const;
    std::shared_ptr<Service> serviceAt(const platform::IndexPath& ip) const;

    PendingContent printContent_;
    std::shared_ptr<SearchArguments> searchArguments_;
    std::vector<std::shared_ptr<Service>> resultListArray_;
    std::vector<std::shared_ptr<Service>> resultListArrayPartial_;
    std::vector<std::shared_ptr<Service>> resultListArrayExcluded_;
    bool didSelectRow_ = false;
    // A search of the screen's own is under way.
    bool searching_ = false;
    // Its search was cut off when it disappeared: sent again on its return.
    bool resendOnAppearance_ = false;

    std::shared_ptr<platform::TableView> resultTableView_;
    std::shared_ptr<platform::View> emptyView_;
    std::shared_ptr<platform::Label> noPrintLabel_;
    std::shared_ptr<platform::Label> noServicesLabel_;
    std::shared_ptr<platform::SearchBar> serviceSearchBar_;
    // Its bar's delegate: the dimming while it is edited, the search key.
    std::shared_ptr<platform::SearchBarDelegate> searchBarDelegate_;
    std::shared_ptr<platform::View> searchBlackLayer_;
    std::shared_ptr<SearchLoadingView> loadingView_;
    std::shared_ptr<platform::View> errorNotificationContainer_;
    // The banner the screen showed last, closed when a search succeeds.
    std::shared_ptr<NotificationView> notificationView_;
    ResultRowBackgrounds backgrounds_;
    platform::ResizableImage headBand_;
    platform::ResizableImage partialHeadIcon_;
    platform::ResizableImage noSupportHeadIcon_;
    FacadeListening listening_;
};

}  // namespace lumora
