#pragma once

#include <memory>
#include <string>
#include <vector>

#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Threads/ScreenListener.h"
#include "Platform/UI/AlertViewDelegate.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

class JobInfo;
class Section;
class Service;

// One descriptive section of a print location in full, laid out in code in
// the scroll view of its interface file: the section's icon and title, its
// labelled lines (the label's line bold and blue), and at the foot a call
// button (contact page) or directions and the directory's logo (company
// page). Kind 99 is a job's "Service information". The page is built once
// from the data at load; only the logo follows later image arrivals, heard
// while the page is on screen. Main thread.
class ServiceDetailsEvenMoreViewController : public platform::ViewController,
                                             public platform::AlertViewDelegate,
                                             public ScreenListener {
public:
    static constexpr const char* kInterfaceName = "ServiceDetailsEvenMoreViewController";
    static constexpr int kHomeAlertTag = 1001;
    static constexpr int kServiceInformation = 99;
    static constexpr int kContactPage = 1;
    static constexpr int kCompanyPage = 6;
    static constexpr int kLogoImageTag = 11;
    static constexpr int kLogoBackgroundTag = 12;
    // The provider's image number of a directory's logo.
    static constexpr int kLogoImage = 47;
    // Room the company page keeps for the logo, shown or not.
    static constexpr double kLogoRoom = 105;

    enum class DirectionsType { None = 0, Coordinates = 1, MapLink = 2 };

    ServiceDetailsEvenMoreViewController() : ServiceDetailsEvenMoreViewController(kInterfaceName) {}
    explicit ServiceDetailsEvenMoreViewController(std::string interfaceName);
    ~ServiceDetailsEvenMoreViewController() override;
    std::string className() const override { return "ServiceDetailsEvenMoreViewController"; }

    // The opener keeps the service (or the job) alive while the page shows.
    void setServiceContent(std::shared_ptr<Service> service, int content);
    void setJobInfoContent(std::shared_ptr<JobInfo> job, int content);
    void setShowConfirmationForHomeButton(bool on) { showConfirmationForHomeButton_ = on; }

    void back();
    void home();
    void call();
    void mapClicked();

    // The company block: name, organisation, department, then the address
    // section's lines.
    std::vector<std::string> createCompanySection() const;
    // The lines of the page's kind, in order.
    std::vector<std::string> pageLines() const;
    std::string pageTitle() const;
    // The directions address for the page's service; empty when there is
    // none (no directions, or a map link that is no web address).
    std::string directionsAddress() const;
    // The feet: each adds its views at y and answers the y below them.
    double createCompanyBottomWithY(double y);
    double createCallThisStoreButtonWithY(double y);

    int contentIndex() const { return contentIndex_; }
    bool showConfirmationForHomeButton() const { return showConfirmationForHomeButton_; }
    DirectionsType getDirectionsType() const { return directionsType_; }
    const std::string& callNumber() const { return callNumber_; }
    const std::shared_ptr<platform::Button>& callButton() const { return callButton_; }
    const std::shared_ptr<platform::Button>& directionsButton() const { return directionsButton_; }
    const std::shared_ptr<platform::ScrollView>& evenMoreScrollView() const { return evenMoreScrollView_; }
    const std::shared_ptr<platform::ImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
    const std::vector<std::shared_ptr<platform::Label>>& lineLabels() const { return lineLabels_; }
    const std::shared_ptr<platform::ImageView>& logoView() const { return logoView_; }
    const std::shared_ptr<platform::View>& logoBackground() const { return logoBackground_; }
    bool isListening() const { return listening_.isListening(); }

    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;
    void imagesLoaded(const ImagesLoadedEvent& event) override;

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    std::shared_ptr<Section> section(const char* kind) const;
    std::vector<std::string> tagLines(const char* kind) const;
    std::shared_ptr<platform::Button> footButton(double y, std::string title,
                                                 void (ServiceDetailsEvenMoreViewController::*action)());
    void reloadLogo();
    void showOpenFailure();
    void stopJobRefresh();

    std::shared_ptr<Service> currentService_;
    std::shared_ptr<JobInfo> currentJobInfo_;
    int contentIndex_ = -1;
    bool showConfirmationForHomeButton_ = false;
    DirectionsType directionsType_ = DirectionsType::None;
    std::string callNumber_;
    std::shared_ptr<platform::ScrollView> evenMoreScrollView_;
    std::shared_ptr<platform::ImageView> iconView_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::vector<std::shared_ptr<platform::Label>> lineLabels_;
    std::shared_ptr<platform::Button> callButton_;
    std::shared_ptr<platform::Button> directionsButton_;
    std::shared_ptr<platform::ImageView> logoView_;
    std::shared_ptr<platform::View> logoBackground_;
    FacadeListening listening_;
};

}  // namespace lumora
