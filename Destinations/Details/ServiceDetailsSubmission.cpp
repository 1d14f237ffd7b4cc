// Print: the gate, the directory's terms, the request and the answer to the
// job's first notification.
#include <vector>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Screens/ShellServices.h"
#include "App/Kit/Screens/UserDefaultKeys.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "Destinations/Details/ServiceDetailsViewController.h"
#include "Destinations/JobOptions/JobSetupView.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/NavigationController.h"
#include "Services/DataModel/Capability.h"
#include "Services/DataModel/Disclaimer.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Helpers/TextCompare.h"
#include "Services/Tasks/Jobs/PrintArguments.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {

namespace {

// The retail photo-order directory, whose delivery method 3 sends no mail.
constexpr const char* kRetailPhotoDirectory = "wgreens";

bool retailPhotoOrder(const LMDirectory& directory) {
    const auto capabilities = directory.Capabilities();
    const auto methods = capabilities ? capabilities->contentDeliveryMethods() : std::nullopt;
    return methods && methods->find('3') != std::string::npos &&
           equalsIgnoringCase(directory.DirectoryId().value_or(""), kRetailPhotoDirectory);
}

void showErrorBanner(const char* key, const std::shared_ptr<platform::View>& view) {
    NotificationView::showNotificationTypeWithTimerDelegateShowView(
        platform::localizedString(key), NotificationViewType::Error, true, {}, view);
}

}  // namespace

std::vector<std::shared_ptr<Disclaimer>> ServiceDetailsViewController::disclaimersToAccept(
    std::vector<std::shared_ptr<Disclaimer>> disclaimers, const std::optional<std::string>& display) {
    // The terms sheet shows each one it is given: an absent one goes under
    // either rule.
    std::erase(disclaimers, nullptr);
    if (display && equalsIgnoringCase(*display, "ALWAYS")) return disclaimers;
    // An agreement given before a denial is not asked for again.
    std::erase_if(disclaimers,
                  [](const auto& disclaimer) { return disclaimer->UserAgrees().value_or(false); });
    return disclaimers;
}

void ServiceDetailsViewController::print() {
    if (!isInternetReachable()) {
        showErrorBanner("notification9", view());
        return;
    }
    // Enterprise printers never show terms here; the virtual call lets a
    // subclass replace only the last stage after the same gate.
    if (isEnterpriseScreen()) {
        printForReal();
    } else if (shouldShowTerms()) {
        showTermsBeforeSubmit();
    } else {
        printForReal();
    }
}

bool ServiceDetailsViewController::shouldShowTerms() const {
    const auto directory = screenDirectory();
    // Nothing left to agree to: an empty terms sheet would have no way to answer.
    return directory && !directory->isWIFI() &&
           !disclaimersToAccept(directory->Disclaimers(), directory->DisclaimerDisplay()).empty();
}

void ServiceDetailsViewController::showTermsBeforeSubmit() {
    const auto directory = screenDirectory();
    if (!directory) return;
    termsView_ = std::make_shared<DirectoryTermsOfUse>(
        disclaimersToAccept(directory->Disclaimers(), directory->DisclaimerDisplay()));
    termsView_->setDelegate(weakSelf<DirectoryTermsOfUseDelegate>());
    termsView_->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
    if (auto nav = navigationController()) nav->presentViewController(termsView_, true);
}

void ServiceDetailsViewController::userAcceptsLicense() {
    if (!termsView_) return;
    termsView_->setDelegate({});
    auto weak = weakSelf<ServiceDetailsViewController>();
    // The job starts only once the terms have gone, so that its wait box
    // shows over this screen and not over the sheet.
    termsView_->dismissViewController(true, [weak] {
        if (auto self = weak.lock()) self->printForReal();
    });
}

void ServiceDetailsViewController::userDeniesLicense() {
    auto weak = weakSelf<ServiceDetailsViewController>();
    // Told once the terms have gone, over what they uncover: this screen,
    // or a job's details pushed over it meanwhile.
    const auto tell = [weak] {
        if (auto self = weak.lock()) showErrorBanner("notification19", AppAdditions::viewOnTop(*self));
    };
    if (!termsView_) {
        tell();
        return;
    }
    termsView_->setDelegate({});
    termsView_->dismissViewController(true, tell);
}

std::vector<std::shared_ptr<PrintableContentBase>> ServiceDetailsViewController::filterCheckedPrintContent(
    bool notEnterprise) const {
    std::vector<std::shared_ptr<PrintableContentBase>> files;
    const auto directory = screenDirectory();
    if (!directory) return files;
    for (const auto& selection : printContent_) {
        if (!selection->selected || !selection->printableContent) continue;
        const auto& content = selection->printableContent;
        // A mail body comes in two renditions: the one the service renders
        // (".html") goes to public and partner services, the other (".mht")
        // to enterprise printers.
        if (content->type() == PrintableContentType::EmailBody &&
            content->shouldRenderOnServer() != notEnterprise)
            continue;
        if (!content->isContentSupportedForDirectory(*directory)) continue;
        files.push_back(content);
    }
    return files;
}

void ServiceDetailsViewController::printForReal() {
    jobActivityView_ = std::make_shared<CustomActivityView>(platform::localizedString("Creating print job"),
                                                            platform::localizedString("notification5"));
    jobActivityView_->setDelegate(weakSelf<platform::AlertViewDelegate>());
    // The screen's own box: covered with the screen (a job's details
    // pushed over it), back with it while the job is being created.
    jobActivityView_->showFor(selfAs<platform::ViewController>());

    auto& defaults = platform::UserDefaults::standardUserDefaults();
    if (!defaults.hasKey(kJobConfirmationKey)) {
        defaults.setBool(kJobConfirmationKey, true);
        defaults.synchronize();
    }

    const auto directory = screenDirectory();
    auto arguments = std::make_shared<PrintArguments>();
    if (currentService_) {
        arguments->setService(currentService_);
    } else {
        arguments->setDirectory(currentDirectory_);
    }
    const auto type = directory ? directory->Type() : std::nullopt;
    if (!(directory && retailPhotoOrder(*directory)))
        arguments->setNotifyEmail(defaults.boolForKey(kJobConfirmationKey));
    if (auto shell = shellServices()) arguments->setSource(shell->sourceToPrint());
    arguments->setFiles(filterCheckedPrintContent(type && !equalsIgnoringCase(*type, "ENTERPRISE")));

    // Every item was dropped by the support test made again now (a file
    // changed or went since the page was built): a job without files would
    // be created and then fail, so none is.
    if (arguments->files().empty()) {
        jobActivityView_->close();
        showErrorBanner("notification_no_printable_files", view());
        return;
    }

    if (jobSetupView_) {
        arguments->setNCopies(jobSetupView_->numberOfCopies());
        arguments->setDuplex(static_cast<std::int32_t>(jobSetupView_->duplex()));
        arguments->setColor(static_cast<std::int32_t>(jobSetupView_->color()));
        arguments->setMediaSize(static_cast<std::int32_t>(jobSetupView_->mediaSize()));
        // Remembered for the next enterprise job; a job without the panel
        // has no options to remember and leaves the last ones alone.
        defaults.setInteger(kJobDuplexKey, arguments->duplex());
        defaults.setInteger(kJobColorKey, arguments->color());
        defaults.setInteger(kJobMediaSizeKey, arguments->mediaSize());
        defaults.synchronize();
    } else {
        arguments->setNCopies(0);
        arguments->setDuplex(0);
        arguments->setColor(0);
        arguments->setMediaSize(0);
    }
    arguments->setCollation(1);

    submittedRequest_ = arguments->requestToken();
    // The answer must reach the screen whether or not it is shown: the
    // terms' Accept may come while a job's details cover it.
    listening_.waitForAnswer(selfAs<ScreenListener>());
    appService().printToService(arguments);
}

void ServiceDetailsViewController::printJobChanged(const PrintJobEvent& event) {
    // Only the job this screen submitted moves it: another job's statuses
    // reach the job screens.
    if (submittedRequest_ == 0 || event.requestToken != submittedRequest_) return;
    switch (event.status) {
        case PrintJobNotificationStatus::ReadyWaitEnded:
        case PrintJobNotificationStatus::CreateFailed:
        case PrintJobNotificationStatus::JobCancelled:
            submittedRequest_ = 0;
            listening_.answered();
            if (jobActivityView_) jobActivityView_->close();
            // Over what the person sees: this screen, or what covers it.
            showErrorBanner("notification21", AppAdditions::viewOnTop(*this));
            break;
        case PrintJobNotificationStatus::JobCreated: {
            submittedRequest_ = 0;
            listening_.answered();
            // One more turn of the main loop, as the job list expects to be
            // pushed after the wait box has gone.
            deferred_.post([this] {
                // Kept while the job list is pushed over it.
                auto self = selfAs<ServiceDetailsViewController>();
                if (jobActivityView_) jobActivityView_->close();
                const auto success = [](const std::shared_ptr<platform::View>& host) {
                    NotificationView::showNotificationTypeWithTimerDelegateShowView(
                        platform::localizedString("notification20"), NotificationViewType::Success, true, {},
                        host);
                };
                // Covered on its stack (a job's details pushed over it), the
                // screen's stack still takes the job list; a screen that left
                // the window (its sheet closed) only tells the news.
                if (!AppAdditions::isStillOnItsStack(*self)) {
                    success(AppAdditions::viewOnTop(*self));
                    return;
                }
                auto nav = navigationController();
                const auto jobs = AppAdditions::pushJobHistory(*self, true);
                // In front of the job list the person lands on: the stack it
                // is pushed on, or on a tablet the sheet of its own it opens
                // in as this screen's sheet closes.
                const auto listStack = jobs ? jobs->navigationController() : nullptr;
                success(listStack ? listStack->view() : nav ? nav->view() : view());
            });
            break;
        }
        default:
            break;
    }
}

}  // namespace lumora
