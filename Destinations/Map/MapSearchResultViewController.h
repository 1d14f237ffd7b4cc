#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Nearby/MapLocationsTaker.h"
#include "App/Kit/Nearby/ServiceInfoLocal.h"
#include "Platform/UI/AlertViewDelegate.h"
#include "Platform/UI/MapView.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

class JobInfo;
class PrintableContent;
class Service;

// Printers or locations as pins on a map, with the user's own location:
// the printers of a search (the select-printer screen's fully supported
// ones, the search results), one location of a nearby panel, or the place
// of a finished job. With content to print, each pin's callout has a button
// that opens the printer's details with it, and a pin tapped once it is
// selected does the same.
//
// One item: the map shows 8 km around it and stays there. Any other number:
// the map shows 16 km around the user at every location update while the
// location services are on. The screen is the map's delegate only while
// it is on screen. Main thread only.
class MapSearchResultViewController : public platform::ViewController,
                                      public MapLocationsTaker,
                                      public platform::MapViewDelegate,
                                      public platform::AlertViewDelegate {
public:
    static constexpr const char* kInterfaceName = "MapSearchResultViewController";
    static constexpr int kHomeAlertTag = 1001;
    static constexpr double kItemSpanMeters = 8000;
    static constexpr double kUserSpanMeters = 16000;
    static constexpr const char* kPinReuseIdentifier = "currentloc";
    static constexpr platform::Point kCalloutOffset{-5, 5};
    static constexpr double kAccessorySide = 23;
    static constexpr const char* kAccessoryImage = "lista_seta_N_";

    // One item of the list: a printer of a search, or a copy of a location.
    struct Item {
        std::shared_ptr<Service> service{};
        std::optional<ServiceInfoLocal> location{};
    };

    // Nothing to show yet; the home button asks first.
    MapSearchResultViewController();
    // The place of a job of the history: its service summary, and a home
    // button that leaves without asking.
    explicit MapSearchResultViewController(const std::shared_ptr<JobInfo>& job);
    std::string className() const override { return "MapSearchResultViewController"; }

    // What the opener hands over before the screen is pushed.
    void setLocations(std::vector<ServiceInfoLocal> locations) override;
    void setServices(std::vector<std::shared_ptr<Service>> services,
                     std::optional<std::vector<std::shared_ptr<PrintableContent>>> printContent) override;
    void setShowConfirmationForHomeButton(bool on) override { showConfirmationForHomeButton_ = on; }
    void setFlipOnBack(bool on) override { flipOnBack_ = on; }
    void setPreviousView(std::weak_ptr<platform::View> previous) override {
        previousView_ = std::move(previous);
    }

    // Actions.
    void back();
    void home();
    // The details of the item at selectedTagIndex, with the content.
    void pushServiceDetailsView();
    // Shows 16 km around the user, while the location services are on.
    void updateLocation(const platform::MapUserLocation& userLocation);

    // State a person and the tests read.
    std::shared_ptr<platform::MapView> mapView() const { return mapView_; }
    const std::vector<Item>& serviceArray() const { return serviceArray_; }
    const std::optional<std::vector<std::shared_ptr<PrintableContent>>>& printContent() const {
        return printContent_;
    }
    bool showConfirmationForHomeButton() const { return showConfirmationForHomeButton_; }
    bool flipOnBack() const { return flipOnBack_; }
    std::shared_ptr<platform::View> previousView() const { return previousView_.lock(); }
    std::size_t selectedTagIndex() const { return selectedTagIndex_; }

    // The map's delegate.
    std::shared_ptr<platform::AnnotationView> mapViewViewForAnnotation(
        platform::MapView& map, const std::shared_ptr<platform::MapAnnotation>& annotation) override;
    void mapViewDidUpdateUserLocation(platform::MapView& map, const platform::MapUserLocation& user) override;
    void mapViewDidSelectAnnotationView(platform::MapView& map, platform::AnnotationView& view) override;
    void mapViewAnnotationViewCalloutAccessoryControlTapped(platform::MapView& map,
                                                            platform::AnnotationView& view,
                                                            platform::Control& control) override;

    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    void addPins();

    std::shared_ptr<platform::MapView> mapView_;
    std::vector<Item> serviceArray_;
    std::optional<std::vector<std::shared_ptr<PrintableContent>>> printContent_;
    std::vector<std::shared_ptr<platform::MapAnnotation>> pins_;
    bool flipOnBack_ = false;
    std::weak_ptr<platform::View> previousView_;
    bool showConfirmationForHomeButton_ = true;
    std::size_t selectedTagIndex_ = 0;
    // A details screen is on its way: further taps wait until the map
    // shows again.
    bool didSelectRow_ = false;
};

}  // namespace lumora
