#include "App/Kit/Nearby/NearbyLocations.h"

#include <algorithm>
#include <utility>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/NumberHelper.h"
#include "App/Kit/Nearby/MapLocationsTaker.h"
#include "App/Kit/Nearby/TelephoneCall.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/InterfaceLoader.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ViewClassBuilder.h"
#include "Platform/UI/ViewController.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/ServiceInfo.h"

namespace lumora {

using platform::InterfaceBindings;
using platform::InterfaceLoader;
using platform::Rect;

namespace {

constexpr const char* kNearbyMapScreen = "MapSearchResultViewController";
constexpr const char* kNearbyTopPiece = "JobDetails__Top_";
constexpr const char* kNearbyMiddlePiece = "JobDetails__Middle_";
constexpr const char* kNearbyBottomPiece = "JobDetails__Bottom_";
// The card pieces keep their rounded corners and borders at any width: only
// the column after this many points stretches.
constexpr double kNearbyPieceCap = 12;
// The pin beside a row's distance comes and goes with it.
constexpr int kNearbyDistancePinTag = 1005;

void registerNearbyLocationsClass() {
    // Asked before every load; the registry refuses the second registration.
    platform::ViewClassBuilder<NearbyLocations>("NearbyLocations", "View")
        .registerIn(platform::ViewClassRegistry::shared());
}

template <class T>
T* nearbyTagged(platform::View& root, int tag) {
    return dynamic_cast<T*>(root.viewWithTag(tag));
}

void placeNearbyViewAt(platform::View& view, double y) {
    Rect frame = view.frame();
    frame.origin.y = y;
    view.setFrame(frame);
}

void setNearbyViewHeight(platform::View& view, double height) {
    Rect frame = view.frame();
    frame.size.height = std::max(0.0, height);
    view.setFrame(frame);
}

// Unknown distances sort after every known one, in their given order.
std::pair<int, double> nearbyOrderKey(const ServiceInfoLocal& location) {
    const auto distance = location.knownDistance();
    return distance ? std::make_pair(0, *distance) : std::make_pair(1, 0.0);
}

template <class Stored>
std::vector<ServiceInfoLocal> nearbyCopies(const std::vector<std::shared_ptr<Stored>>& locations,
                                           ServiceInfoLocal (*copy)(const Stored&)) {
    std::vector<ServiceInfoLocal> copies;
    copies.reserve(locations.size());
    for (const auto& location : locations) {
        if (location) copies.push_back(copy(*location));
    }
    return copies;
}

}  // namespace

InterfaceBindings NearbyLocations::interfaceBindings(NearbyLocations& outlets,
                                                     InterfaceBindings::Action seeMore) {
    InterfaceBindings bindings;
    bindings.bindOutlet("titleLabel", &outlets.titleLabel_);
    bindings.bindOutlet("tableView", &outlets.tableView_);
    bindings.bindOutlet("seeMoreButton", &outlets.seeMoreButton_);
    bindings.bindOutlet("seeMoreLabel", &outlets.seeMoreLabel_);
    bindings.bindAction("showMoreClicked", std::move(seeMore));
    return bindings;
}

std::shared_ptr<NearbyLocations> NearbyLocations::viewFromNib() {
    platform::assertMainThread();
    registerNearbyLocationsClass();
    // Bound into a blank panel first: a failed load must leave no panel half
    // made. The button's action reaches the loaded panel once there is one,
    // without holding it.
    const auto blank = std::make_shared<NearbyLocations>();
    const auto target = std::make_shared<std::weak_ptr<NearbyLocations>>();
    const auto bindings = interfaceBindings(*blank, [target](platform::View&) {
        if (auto panel = target->lock()) panel->showMoreClicked();
    });
    auto loaded = InterfaceLoader::loadNamed(kInterface, bindings);
    if (!loaded.ok() || loaded.objects.empty()) return nullptr;
    auto panel = std::dynamic_pointer_cast<NearbyLocations>(loaded.objects.front());
    if (!panel) return nullptr;
    *target = panel;
    panel->titleLabel_ = blank->titleLabel_;
    panel->tableView_ = blank->tableView_;
    panel->seeMoreButton_ = blank->seeMoreButton_;
    panel->seeMoreLabel_ = blank->seeMoreLabel_;
    panel->tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(panel));
    panel->tableView_->setRowHeight(kRowHeight);
    // The panel grows to show its rows; the table never scrolls inside it.
    panel->tableView_->setScrollEnabled(false);
    const std::string seeMore = platform::localizedString("See more...");
    panel->seeMoreLabel_->setText(seeMore);
    panel->seeMoreButton_->setAccessibilityLabel(seeMore);
    panel->titleLabel_->setText(platform::localizedString("hint97"));
    return panel;
}

std::shared_ptr<platform::TableViewCell> NearbyLocations::rowCellFromNib() {
    registerNearbyLocationsClass();
    // The file's first object, a panel, is made and let go again.
    const auto unused = std::make_shared<NearbyLocations>();
    auto loaded = InterfaceLoader::loadNamed(kInterface, interfaceBindings(*unused, [](platform::View&) {}));
    if (!loaded.ok() || loaded.objects.size() < 2) return nullptr;
    auto cell = std::dynamic_pointer_cast<platform::TableViewCell>(loaded.objects[1]);
    if (!cell) return nullptr;
    cell->setReuseIdentifier(kCellIdentifier);
    cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
    // Clear, so the card shows through (a row without a colour is white).
    cell->setBackgroundColor(platform::Color{0, 0, 0, 0});
    cell->setSeparatorHidden(true);
    return cell;
}

void NearbyLocations::setServices(const std::vector<std::shared_ptr<ServiceInfo>>& locations) {
    setLocalServices(nearbyCopies(locations, &ServiceInfoLocal::initWithServiceInfo));
}

void NearbyLocations::setServices(const std::vector<std::shared_ptr<Service>>& locations) {
    setLocalServices(nearbyCopies(locations, &ServiceInfoLocal::initWithService));
}

void NearbyLocations::setLocalServices(std::vector<ServiceInfoLocal> locations) {
    platform::assertMainThread();
    // A stable sort on a strict weak order: equal keys keep the order the
    // host gave them.
    std::stable_sort(locations.begin(), locations.end(), compareServicesOrder);
    services_ = std::move(locations);
    if (tableView_) tableView_->reloadData();
}

bool NearbyLocations::compareServicesOrder(const ServiceInfoLocal& a, const ServiceInfoLocal& b) {
    return nearbyOrderKey(a) < nearbyOrderKey(b);
}

std::size_t NearbyLocations::rowsShown() const {
    const std::size_t all = services_.size();
    if (locationsShown_ > 0 && static_cast<std::size_t>(locationsShown_) < all)
        return static_cast<std::size_t>(locationsShown_);
    return all;
}

bool NearbyLocations::isExpanded() const {
    return rowsShown() == services_.size();
}

double NearbyLocations::createUI(double top, platform::Size parentSize) {
    platform::assertMainThread();
    const double tableTop = tableView_->frame().minY();
    const std::size_t rows = rowsShown();
    const double rowsHeight = kRowHeight * static_cast<double>(rows);
    double height = tableTop + kSeeMoreHeight + rowsHeight;
    if (rows == services_.size()) {
        // Nothing more to show: "See more..." goes below the panel's edge,
        // hidden, and its area is given back.
        for (platform::View* view : seeMoreViews()) {
            placeNearbyViewAt(*view, height);
            view->setHidden(true);
        }
        height -= kSeeMoreHeight;
    } else {
        for (platform::View* view : seeMoreViews()) {
            placeNearbyViewAt(*view, tableTop + rowsHeight);
            view->setHidden(false);
            view->setAlpha(1);
        }
    }
    const double width = AppAdditions::isTablet() ? kTabletWidth : kPhoneWidth;
    setFrame(Rect::make(parentSize.width / 2 - width / 2, top, width, height));
    // The table holds the rows shown and no more, at the width the panel
    // gave it.
    setNearbyViewHeight(*tableView_, rowsHeight);
    layOutBackground();
    tableView_->reloadData();
    return top + height + kSpaceAfter;
}

void NearbyLocations::layOutBackground() {
    const auto piece = [](std::shared_ptr<platform::ImageView>& view, const char* name) {
        if (!view) {
            view = std::make_shared<platform::ImageView>(
                platform::ResizableImage::named(name).stretchableImage(kNearbyPieceCap, 0));
        }
        return view;
    };
    const double width = frame().width();
    const double height = frame().height();
    piece(topBorder_, kNearbyTopPiece)->setFrame(Rect::make(0, 0, width, kCapHeight));
    piece(middleBorder_, kNearbyMiddlePiece)
        ->setFrame(Rect::make(0, kCapHeight, width, std::max(0.0, height - 2 * kCapHeight)));
    piece(bottomBorder_, kNearbyBottomPiece)->setFrame(Rect::make(0, height - kCapHeight, width, kCapHeight));
    // Behind everything the file put in the panel, top piece first.
    insertSubviewAtIndex(bottomBorder_, 0);
    insertSubviewAtIndex(middleBorder_, 0);
    insertSubviewAtIndex(topBorder_, 0);
}

std::vector<platform::View*> NearbyLocations::seeMoreViews() const {
    return {seeMoreLabel_.get(), seeMoreButton_.get()};
}

void NearbyLocations::expand() {
    expandComponentAnimated(0);
}

void NearbyLocations::showMoreClicked() {
    expandComponentAnimated(kExpandSeconds);
}

void NearbyLocations::expandComponentAnimated(double duration) {
    platform::assertMainThread();
    const double oldHeight = frame().height();
    platform::View::animateWithDuration(duration, [this, oldHeight] {
        const double rowsHeight = kRowHeight * static_cast<double>(services_.size());
        const double height = tableView_->frame().minY() + rowsHeight;
        setNearbyViewHeight(*this, height);
        setNearbyViewHeight(*tableView_, rowsHeight);
        for (platform::View* view : seeMoreViews()) {
            placeNearbyViewAt(*view, height);
            view->setAlpha(0);
        }
        if (middleBorder_) setNearbyViewHeight(*middleBorder_, height - 2 * kCapHeight);
        if (bottomBorder_) placeNearbyViewAt(*bottomBorder_, height - kCapHeight);
        locationsShown_ = 0;
        tableView_->reloadData();
        // Inside the same animation, so the host's views move with the panel.
        if (auto delegate = delegate_.lock()) delegate->changedLocationsHeightTo(height - oldHeight);
    });
}

std::size_t NearbyLocations::tableViewNumberOfRowsInSection(platform::TableView&, std::size_t) {
    return rowsShown();
}

std::shared_ptr<platform::TableViewCell> NearbyLocations::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) cell = rowCellFromNib();
    // The table must be answered a cell: a file that failed leaves a blank
    // row rather than none.
    if (!cell)
        return std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default,
                                                         kCellIdentifier);
    if (ip.row < services_.size()) fillRow(*cell, ip.row);
    return cell;
}

void NearbyLocations::fillRow(platform::TableViewCell& cell, std::size_t row) {
    const ServiceInfoLocal& location = services_[row];
    // A reused row's buttons still call for the row it showed before.
    const std::weak_ptr<NearbyLocations> weak = std::static_pointer_cast<NearbyLocations>(shared_from_this());
    if (auto* name = nearbyTagged<platform::Label>(cell, kNameTag))
        name->setText(location.Display.value_or(""));

    auto* telephone = nearbyTagged<platform::Label>(cell, kTelephoneTag);
    auto* telephoneBlock = cell.viewWithTag(kTelephoneBlockTag);
    auto* callButton = nearbyTagged<platform::Button>(cell, kCallTag);
    if (callButton) callButton->removeAllActions();
    if (const auto number = location.telephone()) {
        if (telephoneBlock) telephoneBlock->setHidden(false);
        if (telephone) telephone->setText(*number);
        if (callButton) {
            callButton->addAction(platform::ControlEventTouchUpInside, [weak, row](platform::Control&) {
                if (auto panel = weak.lock()) panel->call(row);
            });
        }
    } else {
        if (telephone) telephone->setText("");
        if (telephoneBlock) telephoneBlock->setHidden(true);
    }

    auto* distance = nearbyTagged<platform::Label>(cell, kDistanceTag);
    auto* pin = cell.viewWithTag(kNearbyDistancePinTag);
    auto* mapButton = nearbyTagged<platform::Button>(cell, kMapTag);
    if (mapButton) mapButton->removeAllActions();
    const auto known = location.knownDistance();
    if (known && distance) distance->setText(NumberHelper::stringWithDistance(*known));
    for (platform::View* view :
         {static_cast<platform::View*>(distance), pin, static_cast<platform::View*>(mapButton)}) {
        if (view) view->setHidden(!known);
    }
    if (known && mapButton) {
        mapButton->addAction(platform::ControlEventTouchUpInside, [weak, row](platform::Control&) {
            if (auto panel = weak.lock()) panel->map(row);
        });
    }
}

void NearbyLocations::call(std::size_t row) {
    platform::assertMainThread();
    if (row >= services_.size()) return;
    if (TelephoneCall::dial(services_[row].telephone().value_or(""))) return;
    // The device placed no call: say so on the host's page, two levels up
    // (the panel lies in the page's content).
    platform::View* page = superview() != nullptr ? superview()->superview() : nullptr;
    if (page == nullptr) return;
    NotificationView::showNotificationTypeWithTimerDelegateShowView(
        platform::localizedString("notification29"), NotificationViewType::Alert, true, {},
        page->shared_from_this());
}

void NearbyLocations::map(std::size_t row) {
    platform::assertMainThread();
    if (row >= services_.size()) return;
    const auto host = enclosingViewController();
    const auto navigation = host ? host->navigationController() : nullptr;
    if (!navigation) return;
    auto screen = ScreenCatalogue::shared().make(kNearbyMapScreen);
    // The catalogue has logged a map screen nobody registered.
    if (!screen) return;
    if (auto* taker = dynamic_cast<MapLocationsTaker*>(screen.get())) {
        taker->setLocations({services_[row]});
        taker->setFlipOnBack(true);
        taker->setPreviousView(host->view());
        taker->setShowConfirmationForHomeButton(showConfirmationHomeButton_);
    }
    // The screen layer has no flip transition: the map is pushed without
    // animation and shows at once.
    navigation->pushViewController(std::move(screen), false);
}

}  // namespace lumora
