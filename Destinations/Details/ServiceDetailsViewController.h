#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Nearby/NearbyLocations.h"
#include "App/Kit/Screens/PendingPrint.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Threads/BackgroundAction.h"
#include "App/Kit/Threads/ScreenListener.h"
#include "Destinations/PendingContent/PrintContentSelection.h"
#include "Destinations/Terms/DirectoryTermsOfUse.h"
#include "Platform/UI/AlertViewDelegate.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

class CustomActivityView;
class JobSetupView;
class LMDirectory;
class PrintableContent;
class PrintableContentBase;
class Service;
class ServiceInfo;

// One print service (a printer or a print location) or one provider
// directory with its nearest location, shown against the content waiting
// to be printed: whether the service takes it, the job options of an
// enterprise printer with the connection security of its server, the
// favourite star, the file list and more information, and Print.
//
// The selection is judged once, when the content is handed over; the page
// is built again from the stored data at every appearance (the file list
// edits the same selection items). The screen hears the facade while it is
// on screen, and while a job it submitted waits for its creation, whatever
// covers the screen: the job's wait box ends with the job. Main thread
// only.
class ServiceDetailsViewController : public platform::ViewController,
                                     public PendingPrint,
                                     public ScreenListener,
                                     public DirectoryTermsOfUseDelegate,
                                     public NearbyLocationsResizeDelegate,
                                     public platform::AlertViewDelegate {
public:
    static constexpr const char* kInterfaceName = "ServiceDetailsViewController";
    static constexpr int kHomeAlertTag = 1001;
    static constexpr int kConnectionErrorAlertTag = 1003;
    static constexpr int kSecurityLabelTag = 5004;
    static constexpr double kResizeSeconds = 0.4;
    // Image numbers of the image provider: the directory's icon, its
    // partner picture.
    static constexpr int kDirectoryIconImage = 5;
    static constexpr int kPartnerImage = 48;

    ServiceDetailsViewController();
    ~ServiceDetailsViewController() override;
    std::string className() const override { return "ServiceDetailsViewController"; }

    // Creation: a service screen, or a directory screen with its nearby
    // locations. The stored object is fetched again in the main data
    // context; the selection is made here.
    void setPendingPrint(std::vector<std::shared_ptr<PrintableContent>> items,
                         std::shared_ptr<Service> service, bool showSwitchPrinterButton) override;
    void setPendingDirectoryPrint(std::vector<std::shared_ptr<PrintableContent>> items,
                                  std::shared_ptr<LMDirectory> directory,
                                  std::shared_ptr<ServiceInfo> nearby) override;
    // The same with any number of nearby locations.
    void setPendingDirectoryPrintWithNearby(std::vector<std::shared_ptr<PrintableContent>> items,
                                            std::shared_ptr<LMDirectory> directory,
                                            const std::vector<std::shared_ptr<ServiceInfo>>& nearby);
    void setShowSwitchPrinterButton(bool on) { showSwitchPrinterButton_ = on; }

    // Actions.
    void back();
    void home();
    void whatYouWillPrint();
    void moreAboutThis();
    void switchPrinterClick();
    void favoritesClicked();
    void buttonInfoDetailsClicked();
    // The Print button: the connection, then the directory's terms when
    // they must be agreed first, then printForReal.
    void print();
    void whatYouWillPrintHighlight();
    void whatYouWillPrintNormal();
    void moreAboutThisHighlight();
    void moreAboutThisNormal();

    // The page (ServiceDetailsPage.cpp).
    virtual void buildServiceDetails();
    std::string getWhatYouWillPrintIcon() const;
    std::string getWhatYouWillPrintText() const;

    // The directory whose images stand for a service: its own, unless it is
    // a partner without an icon of its own (then a parent, else the public
    // directory).
    static std::shared_ptr<LMDirectory> getDirectoryFromService(const std::shared_ptr<Service>& service);
    // Whether the more-information page has something to show.
    static bool showMoreAboutThisWithService(const std::shared_ptr<Service>& service);
    // A piece of the file row's card (pressed or not), stretched between
    // its rounded caps.
    static platform::ResizableImage cardImage(std::string_view name);

    // State a person and the tests read.
    std::shared_ptr<Service> currentService() const { return currentService_; }
    std::shared_ptr<LMDirectory> currentDirectory() const { return currentDirectory_; }
    // The screen's directory: the service's, or the directory shown.
    std::shared_ptr<LMDirectory> screenDirectory() const;
    bool isEnterpriseScreen() const;
    const std::vector<std::shared_ptr<PrintContentSelection>>& printContent() const { return printContent_; }
    const std::vector<std::shared_ptr<PrintableContent>>& originalPrintContent() const {
        return originalPrintContent_;
    }
    int supportLevel() const { return supportLevel_; }
    bool isNearbyExpanded() const { return isNearbyExpanded_; }
    bool showSwitchPrinterButton() const { return showSwitchPrinterButton_; }
    // The probed level of the enterprise server; nothing until the probe
    // answered.
    std::optional<std::int64_t> securityLevel() const { return securityLevel_; }
    bool isProbing() const { return probing_; }
    bool isListening() const { return listening_.isListening(); }
    std::shared_ptr<JobSetupView> jobSetupView() const { return jobSetupView_; }
    std::shared_ptr<platform::ScrollView> serviceDetailsScrollView() const {
        return serviceDetailsScrollView_;
    }
    std::shared_ptr<platform::Button> printButton() const { return printButton_; }
    std::shared_ptr<platform::Button> switchPrinterButton() const { return switchPrinterButton_; }
    std::shared_ptr<platform::Label> serviceNameLabel() const { return serviceNameLabel_; }
    std::shared_ptr<platform::Label> descriptionLabel() const { return descriptionLabel_; }
    std::shared_ptr<platform::Label> serviceDistanceLabel() const { return serviceDistanceLabel_; }
    std::shared_ptr<platform::ImageView> serviceIconImageView() const { return serviceIconImageView_; }
    std::shared_ptr<platform::ImageView> favoriteImageView() const { return favoriteImageView_; }
    std::shared_ptr<platform::Button> favoriteTouchView() const { return favoriteTouchView_; }
    std::shared_ptr<platform::Button> whatYouWillPrintButton() const { return whatYouWillPrintButton_; }
    std::shared_ptr<platform::ImageView> whatYouWillPrintIconImageView() const {
        return whatYouWillPrintIconImageView_;
    }
    std::shared_ptr<platform::Label> whatYouWillPrintLabel() const { return whatYouWillPrintLabel_; }
    std::shared_ptr<platform::Label> whatYouWillPrintNumberLabel() const {
        return whatYouWillPrintNumberLabel_;
    }
    std::shared_ptr<platform::Label> statusLabel() const { return statusLabel_; }
    std::shared_ptr<platform::Label> supportLabel() const { return supportLabel_; }
    std::shared_ptr<platform::Button> moreButton() const { return moreButton_; }
    std::shared_ptr<platform::ImageView> partnerImageView() const { return partnerImageView_; }
    std::shared_ptr<NearbyLocations> nearbyLocationsView() const { return nearbyLocationsView_; }
    std::shared_ptr<platform::ImageView> securityBadgeImageView() const { return securityBadge_; }
    std::shared_ptr<platform::Label> securityLabel() const { return securityLabel_; }
    std::shared_ptr<platform::Button> securityInfoButton() const { return securityInfoButton_; }
    // The wait boxes of the security probe and of a job's creation.
    std::shared_ptr<CustomActivityView> probeActivityView() const { return probeActivityView_; }
    std::shared_ptr<CustomActivityView> jobActivityView() const { return jobActivityView_; }

    // Facade notifications (main thread).
    void imagesLoaded(const ImagesLoadedEvent& event) override;
    void hostChecked(const ProbedHost& host) override;
    void hostCheckFailed() override;
    void printJobChanged(const PrintJobEvent& event) override;

    // The probe's answers and the rejection popup.
    void onCheckSSLCompleteMainThread(std::int64_t securityLevel);
    void onCheckSSLErrorMainThread();
    void showSSLWarning();

    // Submission (ServiceDetailsSubmission.cpp).
    // The disclaimers the person is still to answer, in order, under the
    // directory's display rule: every one each time for "always" (in any
    // case), otherwise those not yet agreed; never an absent one.
    static std::vector<std::shared_ptr<Disclaimer>> disclaimersToAccept(
        std::vector<std::shared_ptr<Disclaimer>> disclaimers, const std::optional<std::string>& display);
    bool shouldShowTerms() const;
    void showTermsBeforeSubmit();
    // Builds and submits the request; the job's first notification opens
    // the job list or reports the failure.
    virtual void printForReal();
    // The checked items the directory accepts now, in order; a mail body in
    // the rendition `notEnterprise` asks for.
    std::vector<std::shared_ptr<PrintableContentBase>> filterCheckedPrintContent(bool notEnterprise) const;
    std::shared_ptr<DirectoryTermsOfUse> termsView() const { return termsView_; }
    // The token of the request whose first answer the screen waits for; 0
    // when none.
    std::uint64_t submittedRequest() const { return submittedRequest_; }

    // The terms screen's answers.
    void userAcceptsLicense() override;
    void userDeniesLicense() override;
    // The nearby panel grew by `change` points.
    void changedLocationsHeightTo(double change) override;

    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    struct Counts;
    struct Classification;

    void makeSelection(const std::shared_ptr<LMDirectory>& directory);
    void refetchService();
    void refetchDirectory();
    void startSecurityProbe();
    void pushScreen(std::shared_ptr<platform::ViewController> screen);
    void closeWaitBoxes();

    // Page blocks (ServiceDetailsPage.cpp), each at the running position.
    Counts countSelection() const;
    Classification classify(const Counts& counts) const;
    void buildHeader(double& y);
    void buildDescription(double& y);
    void buildDistanceAndPrint(double& y);
    void createSwitchPrinterButton(double& y);
    void buildSecurityBadge(double& y);
    void buildJobOptions(double& y);
    void buildFileRow(double& y, const Counts& counts);
    void buildNearby(double& y);
    void buildMoreRow(double& y);
    void buildPartnerImage(double& y);
    void refreshImages();

    std::shared_ptr<Service> currentService_;
    std::shared_ptr<LMDirectory> currentDirectory_;
    std::vector<std::shared_ptr<ServiceInfo>> suggestionServices_;
    std::vector<std::shared_ptr<PrintableContent>> originalPrintContent_;
    std::vector<std::shared_ptr<PrintContentSelection>> printContent_;
    int supportLevel_ = 2;
    bool isNearbyExpanded_ = false;
    bool showSwitchPrinterButton_ = false;
    std::optional<std::int64_t> securityLevel_;
    bool probing_ = false;
    std::uint64_t submittedRequest_ = 0;
    FacadeListening listening_;

    std::shared_ptr<JobSetupView> jobSetupView_;
    std::shared_ptr<DirectoryTermsOfUse> termsView_;
    std::shared_ptr<CustomActivityView> probeActivityView_;
    std::shared_ptr<CustomActivityView> jobActivityView_;
    std::shared_ptr<CustomActivityView> activityViewFavorite_;
    platform::Color statusLabelColor_;

    std::shared_ptr<platform::ScrollView> serviceDetailsScrollView_;
    std::shared_ptr<platform::View> whiteBackground_;
    std::shared_ptr<platform::ImageView> serviceIconImageView_;
    std::shared_ptr<platform::Label> serviceNameLabel_;
    std::shared_ptr<platform::Label> descriptionLabel_;
    std::shared_ptr<platform::Label> serviceDistanceLabel_;
    std::shared_ptr<platform::Button> printButton_;
    std::shared_ptr<platform::Button> switchPrinterButton_;
    std::shared_ptr<platform::ImageView> favoriteImageView_;
    std::shared_ptr<platform::Button> favoriteTouchView_;
    std::shared_ptr<platform::Button> whatYouWillPrintButton_;
    std::shared_ptr<platform::ImageView> whatYouWillPrintIconImageView_;
    std::shared_ptr<platform::Label> whatYouWillPrintLabel_;
    std::shared_ptr<platform::Label> whatYouWillPrintNumberLabel_;
    std::shared_ptr<platform::ImageView> whatYouWillPrintArrowImageView_;
    std::shared_ptr<platform::Label> statusLabel_;
    std::shared_ptr<platform::Label> supportLabel_;
    std::shared_ptr<platform::ImageView> topBorder_;
    std::shared_ptr<platform::ImageView> middleBorder_;
    std::shared_ptr<platform::ImageView> bottomBorder_;
    std::shared_ptr<platform::Button> moreButton_;
    std::shared_ptr<platform::Label> moreLabel_;
    std::shared_ptr<platform::ImageView> moreArrowImageView_;
    std::shared_ptr<platform::ImageView> partnerImageView_;
    std::shared_ptr<NearbyLocations> nearbyLocationsView_;
    std::shared_ptr<platform::ImageView> securityBadge_;
    std::shared_ptr<platform::Label> securityLabel_;
    std::shared_ptr<platform::Button> securityInfoButton_;
    // The screen's deferred steps: nothing reaches it once it went.
    BackgroundAction deferred_;
};

}  // namespace lumora
