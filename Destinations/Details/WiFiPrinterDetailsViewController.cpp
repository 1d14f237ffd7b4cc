#include "Destinations/Details/WiFiPrinterDetailsViewController.h"

#include "App/Kit/Widgets/NotificationView.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Print/PrintInteractionController.h"
#include "Platform/UI/ScrollView.h"
#include "Services/DataModel/Service.h"
#include "Services/Tasks/Jobs/PrintArguments.h"

namespace lumora {

namespace {

// The centre of `button` in the coordinates of `root`: the page scrolls, so
// the button's own frame lies in the scroll view's content.
platform::Point centreInView(const platform::View& button, const platform::View& root) {
    platform::Point point{button.frame().midX(), button.frame().midY()};
    for (const platform::View* above = button.superview(); above && above != &root;
         above = above->superview()) {
        point.x += above->frame().minX();
        point.y += above->frame().minY();
        if (const auto* scroll = dynamic_cast<const platform::ScrollView*>(above)) {
            point.x -= scroll->contentOffset().x;
            point.y -= scroll->contentOffset().y;
        }
    }
    return point;
}

}  // namespace

void WiFiPrinterDetailsViewController::buildServiceDetails() {
    ServiceDetailsViewController::buildServiceDetails();
    if (auto button = printButton())
        button->setTitleForState(platform::localizedString("Print"), platform::ControlStateNormal);
}

void WiFiPrinterDetailsViewController::printForReal() {
    if (!platform::PrintInteractionController::isPrintingAvailable()) {
        NotificationView::showNotificationTypeWithTimerDelegateShowView(
            platform::localizedString("notification78"), NotificationViewType::Error, true, {}, view());
        return;
    }
    const auto service = currentService();
    auto arguments = std::make_shared<PrintArguments>();
    arguments->setDirectory(service ? service->Directory() : nullptr);
    arguments->setService(service);
    // Nothing renders a mail body on the way to a printer of the local
    // network: only the rendition made on the device goes.
    arguments->setFiles(filterCheckedPrintContent(false));

    airPrint_ = std::make_shared<AirPrintHelper>();
    airPrint_->setParentView(view());
    if (auto button = printButton()) {
        const auto centre = centreInView(*button, *view());
        airPrint_->setFramePosition(platform::Rect::make(centre.x, centre.y, 1, 1));
    }
    airPrint_->setOwnerController(weakSelf<platform::ViewController>());
    airPrint_->openAirPrint(arguments);
}

}  // namespace lumora
