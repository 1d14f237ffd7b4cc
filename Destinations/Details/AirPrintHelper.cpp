/*
 * Turns a print request into items for the shared print controller, presents its dialog and acts
 * on the result. openAirPrint() keeps the request in arguments_, because completed() needs it
 * later to record the job. The parent view and frame have to be set before that call on a tablet,
 * where the dialog is anchored to them.
 */
#include "Destinations/Details/AirPrintHelper.h"

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/ViewController.h"
#include "Services/DataModel/Service.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Tasks/Jobs/PrintArguments.h"
#include "Sources/Model/LMFileManager.h"

namespace lumora {

std::vector<platform::Data> AirPrintHelper::printingItemsFor(const PrintArguments& arguments) {
    std::vector<platform::Data> items;
    for (const auto& file : arguments.files()) {
        if (!file) continue;
        // A stored address wins over data held in memory: when its bytes cannot be read, the
        // file's data is not tried in their place.
        if (!file->url().empty()) {
            // A stored file that cannot be read is left out rather than
            // printed as nothing.
            if (auto bytes = LMFileManager::readDataFromSecureStorage(file->url()))
                items.push_back(std::move(*bytes));
        } else if (file->data()) {
            items.push_back(*file->data());
        }
    }
    return items;
}

void AirPrintHelper::openAirPrint(const std::shared_ptr<PrintArguments>& arguments) {
    if (!arguments) return;
    arguments_ = arguments;
    auto controller = platform::PrintInteractionController::sharedPrintController();
    controller->setDelegate(weak_from_this());

    platform::PrintInfo info;
    info.outputType = platform::PrintInfoOutputType::General;
    info.jobName = platform::localizedString(kJobNameKey);
    const auto& service = arguments->service();
    // Without a service or its hash the printer ID is empty.
    info.printerID = service ? service->ServiceHash().value_or("") : "";
    controller->setPrintInfo(info);
    controller->setShowsPageRange(true);

    auto items = printingItemsFor(*arguments);
    if (items.empty()) {
        showFailure();
        return;
    }
    if (items.size() == 1) {
        controller->setPrintingItem(std::move(items.front()));
    } else {
        controller->setPrintingItems(std::move(items));
    }

    std::weak_ptr<AirPrintHelper> weak = weak_from_this();
    // The lambda captures only the weak pointer, so a result that arrives after the helper has
    // gone is dropped.
    auto completion = [weak](platform::PrintInteractionController&, bool done,
                             const std::optional<platform::Error>& error) {
        if (auto self = weak.lock()) self->completed(done, error);
    };
    bool shown = false;
    if (AppAdditions::isTablet()) {
        shown = controller->presentFromRectInViewAnimated(framePosition_, parentView_, true, completion);
    } else {
        shown = controller->presentAnimated(true, completion);
    }
    if (!shown) showFailure();
}

void AirPrintHelper::completed(bool completed, const std::optional<platform::Error>& error) {
    // A dialog closed without an error is a cancel and stays silent. Neither a cancel nor a
    // failure sets finished_, so a later successful report still records the job.
    if (!completed) {
        if (error) showFailure();
        return;
    }
    if (finished_) return;
    // Set before the calls below, so a completion reported again while they run returns at the
    // check above.
    finished_ = true;
    appService().printToService(arguments_);
    // The job is recorded even if the owner has gone; only opening the list is left out then.
    if (auto owner = ownerController_.lock()) AppAdditions::pushJobHistory(*owner, true);
}

void AirPrintHelper::showFailure() {
    auto alert = std::make_shared<platform::AlertView>(kErrorTitle, kErrorMessage,
                                                       std::weak_ptr<platform::AlertViewDelegate>{},
                                                       kErrorButton, std::vector<std::string>{});
    alert->show();
}

}  // namespace lumora
