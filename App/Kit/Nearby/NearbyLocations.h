#pragma once

#include <memory>
#include <vector>

#include "App/Kit/Nearby/NearbyLocationsResizeDelegate.h"
#include "App/Kit/Nearby/ServiceInfoLocal.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewDataSource.h"
#include "Platform/UI/View.h"

namespace lumora {

class Service;
class ServiceInfo;

// The expandable list of print locations near a service or a job, from the
// interface file "NearbyLocations" (the panel, then its row cell). Each row
// gives a location's name and distance, a call button when it has a
// telephone number and a map button when its distance is known. It starts
// collapsed to `locationsShown` rows with "See more..." below them, and
// stays expanded once expanded. Main thread only.
class NearbyLocations : public platform::View, public platform::TableViewDataSource {
public:
    static constexpr const char* kInterface = "NearbyLocations";
    static constexpr const char* kCellIdentifier = "CellNearbyLocations";
    static constexpr double kRowHeight = 77;
    static constexpr double kSeeMoreHeight = 66;
    static constexpr double kCapHeight = 35;
    static constexpr double kTabletWidth = 444;
    static constexpr double kPhoneWidth = 300;
    static constexpr double kSpaceAfter = 10;
    static constexpr double kExpandSeconds = 0.4;
    // Tags of the row cell's views.
    static constexpr int kDistanceTag = 1001;
    static constexpr int kNameTag = 1002;
    static constexpr int kTelephoneTag = 1003;
    static constexpr int kTelephoneBlockTag = 1004;
    static constexpr int kCallTag = 1006;
    static constexpr int kMapTag = 1007;

    std::string className() const override { return "NearbyLocations"; }

    // A new panel with no locations, "See more..." and the title "hint97";
    // nothing when the interface file fails.
    static std::shared_ptr<NearbyLocations> viewFromNib();

    // Copies the locations and sorts them nearest first (unknown distances
    // keep their place among themselves).
    void setServices(const std::vector<std::shared_ptr<ServiceInfo>>& locations);
    void setServices(const std::vector<std::shared_ptr<Service>>& locations);
    void setLocalServices(std::vector<ServiceInfoLocal> locations);
    const std::vector<ServiceInfoLocal>& services() const { return services_; }

    // Rows listed while collapsed; 0 lists every location.
    void setLocationsShown(int rows) { locationsShown_ = rows; }
    int locationsShown() const { return locationsShown_; }
    // Handed to the map screen a row opens.
    void setShowConfirmationHomeButton(bool on) { showConfirmationHomeButton_ = on; }
    bool showConfirmationHomeButton() const { return showConfirmationHomeButton_; }
    // Not owned.
    void setDelegate(std::weak_ptr<NearbyLocationsResizeDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Lays the panel out at `top` of a page whose view has `parentSize`;
    // answers where the host goes on (below the panel and its gap).
    double createUI(double top, platform::Size parentSize);
    // Expands at once, or over 0.4 s ("See more..."); the delegate hears the
    // growth.
    void expand();
    void showMoreClicked();
    // Every location is listed (expanded, or never more than fit).
    bool isExpanded() const;

    // A row's buttons (the row is the index into services()).
    void call(std::size_t row);
    void map(std::size_t row);

    // The strict order the list is sorted by: known distances nearest
    // first, unknown ones after them.
    static bool compareServicesOrder(const ServiceInfoLocal& a, const ServiceInfoLocal& b);

    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::Button> seeMoreButton() const { return seeMoreButton_; }
    std::shared_ptr<platform::Label> seeMoreLabel() const { return seeMoreLabel_; }

    std::size_t tableViewNumberOfRowsInSection(platform::TableView& table, std::size_t section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& table, const platform::IndexPath& ip) override;

private:
    // The file's outlets, bound into `outlets`, and the "See more..." action.
    static platform::InterfaceBindings interfaceBindings(NearbyLocations& outlets,
                                                         platform::InterfaceBindings::Action seeMore);
    // A new row cell: the file's second object; nothing when the file fails.
    static std::shared_ptr<platform::TableViewCell> rowCellFromNib();
    void expandComponentAnimated(double duration);
    std::size_t rowsShown() const;
    // The card behind the content: top cap, stretching middle, bottom cap.
    void layOutBackground();
    std::vector<platform::View*> seeMoreViews() const;
    void fillRow(platform::TableViewCell& cell, std::size_t row);

    std::vector<ServiceInfoLocal> services_;
    int locationsShown_ = 0;
    bool showConfirmationHomeButton_ = false;
    std::weak_ptr<NearbyLocationsResizeDelegate> delegate_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::Button> seeMoreButton_;
    std::shared_ptr<platform::Label> seeMoreLabel_;
    std::shared_ptr<platform::ImageView> topBorder_;
    std::shared_ptr<platform::ImageView> middleBorder_;
    std::shared_ptr<platform::ImageView> bottomBorder_;
};

}  // namespace lumora
