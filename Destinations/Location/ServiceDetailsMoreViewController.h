#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/AlertViewDelegate.h"
#include "Platform/UI/PersonRecord.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewDataSource.h"
#include "Platform/UI/TableViewDelegate.h"
#include "Platform/UI/UnknownPersonViewController.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

class JobInfo;
class LMDirectory;
class Service;

// "Service details": the descriptive sections of a print location as ten
// rows of one table, always in the same order (hours, contact, messages,
// important notes, pricing, travel, company, organisation, capabilities),
// each opening its full page, and last "Add to contacts" over the
// location's e-mail address. A row with nothing to show is 0 high. Opened
// for a service, or for a job (its service and its own messages). Main
// thread.
class ServiceDetailsMoreViewController : public platform::ViewController,
                                         public platform::TableViewDataSource,
                                         public platform::TableViewDelegate,
                                         public platform::AlertViewDelegate {
public:
    static constexpr const char* kInterfaceName = "ServiceDetailsMoreViewController";
    static constexpr int kHomeAlertTag = 1001;
    static constexpr std::size_t kRowCount = 10;
    static constexpr std::size_t kMessageRow = 2;
    static constexpr std::size_t kCompanyRow = 6;
    static constexpr std::size_t kContactRow = 9;
    static constexpr double kRowHeight = 66;
    static constexpr int kTitleTag = 1;
    static constexpr int kCountTag = 2;

    ServiceDetailsMoreViewController() : ServiceDetailsMoreViewController(kInterfaceName) {}
    explicit ServiceDetailsMoreViewController(std::string interfaceName);
    ~ServiceDetailsMoreViewController() override;
    std::string className() const override { return "ServiceDetailsMoreViewController"; }

    void setService(std::shared_ptr<Service> service);
    void setJobInfo(std::shared_ptr<JobInfo> job);
    void setShowConfirmationForHomeButton(bool on) { showConfirmationForHomeButton_ = on; }

    void back();
    void home();
    void addToContacts();

    // Row 6's test: a company name, department or organisation not empty.
    bool isCompanyInfoPresent() const;
    // Whether the row has something to show.
    bool rowShown(std::size_t row) const;
    // The row's title; nothing for row 9 and any row past it.
    std::optional<std::string> textForRow(std::size_t row) const;
    // The message row's count: the message section's lines and the job's
    // messages.
    int messageCount() const;
    // The address section's texts by order, joined by ", ".
    std::string buildCompanyAddressString() const;
    platform::PersonRecord buildContactDetails() const;
    // The directory whose icon stands for the service.
    std::shared_ptr<LMDirectory> getDirectoryFromService() const;

    const std::shared_ptr<Service>& currentService() const { return currentService_; }
    const std::shared_ptr<JobInfo>& currentJobInfo() const { return currentJobInfo_; }
    const std::string& contactEmailAddress() const { return contactEmailAddress_; }
    bool showConfirmationForHomeButton() const { return showConfirmationForHomeButton_; }
    bool didSelectRow() const { return didSelectRow_; }
    const std::shared_ptr<platform::TableView>& detailsTableView() const { return detailsTableView_; }
    const std::shared_ptr<platform::UnknownPersonViewController>& unknownPersonViewController() const {
        return unknownPersonViewController_;
    }

    std::size_t tableViewNumberOfRowsInSection(platform::TableView& table, std::size_t section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& table, const platform::IndexPath& ip) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView& table,
                                                           const platform::IndexPath& ip) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView& table, const platform::IndexPath& ip) override;
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    bool sectionHasTags(const char* kind) const;
    std::shared_ptr<platform::TableViewCell> newCell(std::size_t row, const std::string& identifier) const;

    std::shared_ptr<Service> currentService_;
    std::shared_ptr<JobInfo> currentJobInfo_;
    bool showConfirmationForHomeButton_ = false;
    std::string contactEmailAddress_;
    // Nothing on this screen sets it; the contact record carries it when set.
    std::optional<std::string> callNumber_;
    bool didSelectRow_ = false;
    std::shared_ptr<platform::TableView> detailsTableView_;
    std::shared_ptr<platform::UnknownPersonViewController> unknownPersonViewController_;
};

}  // namespace lumora
