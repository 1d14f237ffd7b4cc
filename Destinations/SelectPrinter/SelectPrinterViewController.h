#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Screens/PendingPrint.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Threads/ScreenListener.h"
#include "Destinations/Grid/DirectoryGridDelegate.h"
#include "Destinations/PendingContent/PendingContentSupport.h"
#include "Destinations/Results/SearchResultRow.h"
#include "Platform/UI/AlertViewDelegate.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ResizableImage.h"
#include "Platform/UI/SearchBar.h"
#include "Platform/UI/TabBar.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewDataSource.h"
#include "Platform/UI/TableViewDelegate.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

class DirectoryPrintingGrid;
class Favorite;
class LastUsed;
class LMDirectory;
class SearchArguments;
class SearchLoadingView;
class Service;

// Where the user chooses a printer for the content a source handed to the
// print entry: the providers (the directory grid), the printers nearby
// grouped by how well they take the content, the shortcuts (favourites and
// last used) and the map. It searches through the service facade and hears
// the results on the main thread.
//
// The screen hears the facade from the moment its view loads until it
// leaves by any route (back, home, a stack that no longer holds it); a
// search or fetch under way is not started twice. Main thread only.
class SelectPrinterViewController : public platform::ViewController,
                                    public PendingPrint,
                                    public ScreenListener,
                                    public DirectoryGridDelegate,
                                    public platform::TabBarDelegate,
                                    public platform::SearchBarDelegate,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate,
                                    public platform::AlertViewDelegate {
public:
    static constexpr const char* kInterfaceName = "SelectPrinterViewController";
    static constexpr const char* kNearbyTag = "SearchNearby";
    static constexpr int kLeaveAlertTag = 1001;
    static constexpr int kTabProviders = 0;
    static constexpr int kTabNearby = 1;
    static constexpr int kTabShortcuts = 2;
    static constexpr int kTabMap = 3;
    static constexpr std::int64_t kNearbyMaxResults = 30;
    static constexpr double kHeadHeight = 32;
    static constexpr double kTabMoveSeconds = 0.4;
    static constexpr double kFadeSeconds = 0.3;

    SelectPrinterViewController();
    explicit SelectPrinterViewController(std::vector<std::shared_ptr<PrintableContent>> printContent);
    ~SelectPrinterViewController() override;
    std::string className() const override { return "SelectPrinterViewController"; }

    // The print entry's hand-over (the list is copied once; later calls
    // change nothing once the view has loaded).
    void setPendingPrint(std::vector<std::shared_ptr<PrintableContent>> items,
                         std::shared_ptr<Service> service, bool showSwitchPrinterButton) override;
    void setShowConfirmationBackButton(bool on) { showConfirmationBackButton_ = on; }
    void setShowConfirmationOnLeaving(bool on) override { setShowConfirmationBackButton(on); }
    bool showConfirmationBackButton() const { return showConfirmationBackButton_; }

    // Actions.
    void back();
    void refreshClicked();
    void map();

    // Tabs (also what the tab bar's items run).
    void nearbyClicked();
    void directoryClicked();
    void shortcutsClicked();
    void loadShortcutsArrays();

    // The state a person and the tests read.
    const PendingContent& printContent() const { return printContent_; }
    int selectedTab() const { return selectedTab_; }
    bool isLoadingNearby() const { return isLoadingNearby_; }
    bool isLoadingDirectoryFetch() const { return isLoadingDirectoryFetch_; }
    bool isListening() const { return listening_.isListening(); }
    const std::vector<std::shared_ptr<Service>>& resultListArray() const { return resultListArray_; }
    const std::vector<std::shared_ptr<Service>>& resultListArrayPartial() const {
        return resultListArrayPartial_;
    }
    const std::vector<std::shared_ptr<Service>>& resultListArrayExcluded() const {
        return resultListArrayExcluded_;
    }
    const std::vector<std::shared_ptr<LMDirectory>>& directoriesToPrintArray() const {
        return directoriesToPrintArray_;
    }
    const std::vector<std::shared_ptr<Favorite>>& favoritesArray() const { return favoritesArray_; }
    const std::vector<std::shared_ptr<LastUsed>>& lastUsedArray() const { return lastUsedArray_; }
    // The filter list: "All" first, then one entry per searchable directory.
    struct FilterEntry {
        std::shared_ptr<LMDirectory> directory;  // nothing for "All"
        bool on = true;
    };
    const std::vector<FilterEntry>& directoryArray() const { return directoryArray_; }

    std::shared_ptr<DirectoryPrintingGrid> directoryPrintingGrid() const { return directoryPrintingGrid_; }
    std::shared_ptr<platform::TabBar> tabBar() const { return tabBar_; }
    std::shared_ptr<platform::SearchBar> serviceSearchBar() const { return serviceSearchBar_; }
    std::shared_ptr<platform::TableView> resultTableView() const { return resultTableView_; }
    std::shared_ptr<platform::TableView> acceleratorTableView() const { return acceleratorTableView_; }
    std::shared_ptr<platform::View> emptyNearView() const { return emptyNearView_; }
    std::shared_ptr<platform::View> emptyShortcutsView() const { return emptyShortcutsView_; }
    std::shared_ptr<platform::View> directoryPrintingContainer() const { return directoryPrintingContainer_; }
    std::shared_ptr<platform::View> errorNotificationContainer() const { return errorNotificationContainer_; }
    std::shared_ptr<SearchLoadingView> loadingView() const { return loadingView_; }
    std::shared_ptr<platform::BarButtonItem> refreshButton() const { return refreshButton_; }
    std::shared_ptr<platform::TabBarItem> lastSelectedTabBarItem() const { return lastSelectedTabBarItem_; }

    // Facade notifications (main thread).
    void serviceSearchChanged(const ServiceSearchEvent& event) override;
    void directoriesFetched(const DirectoryFetchEvent& event) override;
    void imagesLoaded(const ImagesLoadedEvent& event) override;
    void reachabilityChanged(platform::Reachability::NetworkStatus status) override;

    // The main-thread steps of the notifications.
    void updateUI(const std::vector<platform::ObjectId>& results);
    void directorySearchFinishedWithErrorMainThread(const std::string& message);
    void directoryFetchCompleteMT(const DirectoryFetchEvent& event);

    // A tile of the grid.
    void directoryGridDidSelectDirectoryOfType(const std::string& directoryId,
                                               const std::string& directoryType) override;
    // The tab bar.
    void tabBarDidSelectItem(platform::TabBar& bar,
                             const std::shared_ptr<platform::TabBarItem>& item) override;
    // The search bar.
    void searchBarTextDidBeginEditing(platform::SearchBar& bar) override;
    void searchBarTextDidEndEditing(platform::SearchBar& bar) override;
    void searchBarSearchButtonClicked(platform::SearchBar& bar) override;
    void searchBarCancelButtonClicked(platform::SearchBar& bar) override;
    void showSearchResults(const std::string& text);
    // What the results screen searches for a text typed in the search bar:
    // the text without spaces and tabs at either end, segment "0", the
    // directories of the filter list.
    std::shared_ptr<SearchArguments> keywordSearchArguments(const std::string& text) const;

    // The two lists.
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

    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    // Setting up.
    void buildTabBar();
    void buildDirectoryArray();
    std::shared_ptr<platform::TabBarItem> itemWithTag(int tag) const;
    void createRefreshNearbyButton(bool enabled);
    void layoutContent();
    void placeSearchBar(bool shown, bool animated);

    // Searching.
    void fetchNearby();
    void directoryFetch();
    std::vector<std::shared_ptr<LMDirectory>> searchDirectories() const;
    void showBanner(const std::string& key, int type);
    void showNoDirectoryAlert();

    // Showing and hiding.
    void setNearbyTableHidden(bool hidden);
    void setShortcutsTableHidden(bool hidden);
    void setDirectoryTableHidden(bool hidden);
    void fade(const std::shared_ptr<platform::View>& view, bool hidden, int tab, const char* name);
    void startLoading(const char* key);
    void stopLoading();
    bool gridHasSomething() const;

    // Shortcuts.
    void removeInvalidLastUsedObjects();
    void removeInvalidFavoritebjects();
    std::shared_ptr<Service> shortcutServiceAt(std::size_t section, std::size_t row) const;

    // Leaving and choosing.
    void leave();
    void stopListening();
    std::shared_ptr<Service> nearbyServiceAt(std::size_t section, std::size_t row) const;
    void pushToServiceDetailsWithPrintContent(const std::shared_ptr<Service>& service,
                                              PendingContent content);
    void pushScreen(std::shared_ptr<platform::ViewController> screen);

    PendingContent printContent_;
    bool contentTaken_ = false;
    std::vector<std::shared_ptr<Service>> resultListArray_;
    std::vector<std::shared_ptr<Service>> resultListArrayPartial_;
    std::vector<std::shared_ptr<Service>> resultListArrayExcluded_;
    std::vector<FilterEntry> directoryArray_;
    std::vector<std::shared_ptr<LMDirectory>> directoriesToPrintArray_;
    std::vector<std::shared_ptr<Favorite>> favoritesArray_;
    std::vector<std::shared_ptr<LastUsed>> lastUsedArray_;
    std::shared_ptr<LMDirectory> enterprise_;
    bool hasPublicDirectory_ = false;

    std::shared_ptr<DirectoryPrintingGrid> directoryPrintingGrid_;
    std::shared_ptr<platform::TabBar> tabBar_;
    std::shared_ptr<platform::SearchBar> serviceSearchBar_;
    std::shared_ptr<platform::View> searchBlackLayer_;
    std::shared_ptr<platform::TableView> resultTableView_;
    std::shared_ptr<platform::TableView> acceleratorTableView_;
    std::shared_ptr<platform::View> emptyNearView_;
    std::shared_ptr<platform::Label> notFoundLabel_;
    std::shared_ptr<platform::Label> notFoundTextLabel_;
    std::shared_ptr<platform::View> emptyShortcutsView_;
    std::shared_ptr<platform::Label> notFoundShortcutsLabel_;
    std::shared_ptr<platform::Label> notFoundShortcutsTextLabel_;
    std::shared_ptr<platform::View> errorNotificationContainer_;
    std::shared_ptr<platform::View> directoryPrintingContainer_;
    std::shared_ptr<SearchLoadingView> loadingView_;
    std::shared_ptr<platform::View> topGradientView_;
    std::shared_ptr<platform::BarButtonItem> refreshButton_;
    ResultRowBackgrounds backgrounds_;
    // The group heads' pictures, decoded once with the view: every reload of
    // the nearby list asks for its heads again.
    platform::ResizableImage headBand_;
    platform::ResizableImage partialHeadIcon_;
    platform::ResizableImage noSupportHeadIcon_;

    int selectedTab_ = kTabNearby;
    std::shared_ptr<platform::TabBarItem> lastSelectedTabBarItem_;
    bool isLoadingNearby_ = false;
    bool isLoadingDirectoryFetch_ = false;
    bool didSelectRow_ = false;
    bool showConfirmationBackButton_ = false;
    // Refresh runs at the first layout and when the screen comes back, not
    // at every layout: a banner or a turn lays the view out again.
    bool refreshDue_ = true;
    // The search bar lies out of sight on the Providers tab.
    bool searchBarShown_ = true;
    FacadeListening listening_;
};

}  // namespace lumora
