#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/Kit/Nearby/NearbyLocations.h"
#include "App/Kit/Nearby/ServiceInfoLocal.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/ui/UiTestFixture.h"

namespace lumora::test {

// The screen a panel lies in: it hears the panel's growth and whether it
// was covered with an animation.
class NearbyHost : public platform::ViewController, public NearbyLocationsResizeDelegate {
public:
    void changedLocationsHeightTo(double change) override { changes.push_back(change); }
    std::vector<double> changes;
    std::vector<bool> disappearedAnimated;

protected:
    void viewWillDisappear(bool animated) override { disappearedAnimated.push_back(animated); }
};

// A location as the panel keeps it.
inline ServiceInfoLocal nearbyLocation(std::string display, std::optional<double> distance,
                                       std::vector<LinkLocal> links = {}) {
    ServiceInfoLocal location;
    location.Display = std::move(display);
    location.GeoDistance = distance;
    location.Links = std::move(links);
    return location;
}

inline LinkLocal nearbyLink(std::string type, std::string data) {
    return LinkLocal{std::move(type), std::move(data), std::string("text")};
}

// A host screen in a navigation stack in the window, with a scrolling page
// in its view, as the details and job pages hold the panel; the project's
// interface files, pictures and texts; a phone, metric distances.
class NearbyPanelTest : public UiTest {
protected:
    static constexpr double kTop = 20;

    void SetUp() override {
        UiTest::SetUp();
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        platform::Image::setMainScreenScale(2.0);
        platform::DeviceState::setProfile(*platform::DeviceState::profileNamed("phone480"));
        app().setScreenBounds(platform::Rect::make(0, 0, 320, 480));
        platform::UserDefaults::standardUserDefaults().setBool("metricSystem", true);
        host_ = std::make_shared<NearbyHost>();
        nav_ = platform::NavigationController::withRootViewController(host_);
        app().keyWindow()->setRootViewController(nav_);
        page_ = std::make_shared<platform::ScrollView>(host_->view()->bounds());
        host_->view()->addSubview(page_);
    }
    void TearDown() override {
        panel_.reset();
        page_.reset();
        nav_.reset();
        host_.reset();
        platform::UserDefaults::standardUserDefaults().removeObjectForKey("metricSystem");
        platform::DeviceState::reset();
        platform::MainBundle::setResourcesFolder(std::nullopt);
        UiTest::TearDown();
    }

    // A new panel on the page, laid out as a host lays it out; answers where
    // the host goes on.
    double showPanel(std::vector<ServiceInfoLocal> locations, int shown) {
        panel_ = NearbyLocations::viewFromNib();
        EXPECT_TRUE(panel_);
        if (!panel_) return 0;
        page_->addSubview(panel_);
        panel_->setLocationsShown(shown);
        panel_->setShowConfirmationHomeButton(true);
        panel_->setDelegate(host_);
        panel_->setLocalServices(std::move(locations));
        return panel_->createUI(kTop, host_->view()->frame().size);
    }

    double tableTop() const { return panel_->tableView()->frame().minY(); }

    std::shared_ptr<platform::TableViewCell> rowCell(std::size_t row) const {
        return panel_->tableView()->cellForRowAtIndexPath(platform::IndexPath{0, row});
    }
    template <class T>
    static T* tagged(const std::shared_ptr<platform::TableViewCell>& cell, int tag) {
        return cell ? dynamic_cast<T*>(cell->viewWithTag(tag)) : nullptr;
    }
    static bool shownIn(const std::shared_ptr<platform::TableViewCell>& cell, int tag) {
        auto* view = cell ? cell->viewWithTag(tag) : nullptr;
        return view != nullptr && view->isShown();
    }

    std::shared_ptr<NearbyHost> host_;
    std::shared_ptr<platform::NavigationController> nav_;
    std::shared_ptr<platform::ScrollView> page_;
    std::shared_ptr<NearbyLocations> panel_;
};

}  // namespace lumora::test
