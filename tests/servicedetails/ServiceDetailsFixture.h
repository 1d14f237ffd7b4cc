// The details screen of a printer or provider over the shell, the process's
// facade and a simulated cloud service on loopback; the stored printers and
// directories are made in the main data context so each case says exactly
// what the screen is shown.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Destinations/Details/ServiceDetailsViewController.h"
#include "Services/DataModel/Secure.h"
#include "Services/DataModel/ServiceInfo.h"
#include "tests/selectprinter/SelectPrinterFixture.h"

namespace lumora::test {

struct StoredDirectory {
    std::string id = "acme";
    std::string type = "PARTNER";
    std::string fileTypes = "jpg,jpeg,png,pdf,doc,docx,rtf,xls,ppt";
    std::optional<std::int64_t> maxFiles{};
    std::optional<std::int64_t> quota{};
};

struct StoredService {
    std::string name = "Acme counter";
    std::optional<std::string> status = std::string("online");
    bool secure = false;
    std::optional<double> distance{};
};

class ServiceDetailsTest : public SelectPrinterTest {
protected:
    void TearDown() override {
        details_.reset();
        SelectPrinterTest::TearDown();
    }

    std::shared_ptr<LMDirectory> storeDirectory(const StoredDirectory& wanted) {
        auto main = mainContext();
        auto directory = main->insertNew<LMDirectory>();
        directory->setDirectoryId(wanted.id);
        directory->setType(wanted.type);
        directory->setName(wanted.id + " prints");
        auto capabilities = main->insertNew<Capability>();
        capabilities->setFileTypesSupported(wanted.fileTypes);
        capabilities->setJobMaximumFiles(wanted.maxFiles);
        capabilities->setJobQuota(wanted.quota);
        directory->setCapabilities(capabilities);
        EXPECT_TRUE(main->save());
        return directory;
    }

    std::shared_ptr<Service> storeService(const std::shared_ptr<LMDirectory>& directory,
                                          const StoredService& wanted = {}) {
        auto main = mainContext();
        auto service = main->insertNew<Service>();
        service->setServiceId(wanted.name + "-id");
        service->setName(wanted.name);
        service->setDisplay(std::string("Ground floor, by the door"));
        service->setStatus(wanted.status);
        service->setGeoDistance(wanted.distance);
        service->setDirectory(directory);
        if (wanted.secure) {
            auto secure = main->insertNew<Secure>();
            service->setSecure(secure);
        }
        EXPECT_TRUE(main->save());
        return service;
    }

    // A file of `bytes` bytes in a job folder of its own.
    std::shared_ptr<PrintableContent> sized(const std::string& name, std::size_t bytes) {
        return item(name, std::string(bytes, 'x'));
    }

    // Launches on the profile and pushes the details of the service (or of
    // the directory with its nearby location) onto the dashboard.
    void launchOn(const std::string& profile) {
        useProfile(profile);
        launch();
        dismissTerms();
        step(0.5);
    }
    void show(std::shared_ptr<ServiceDetailsViewController> screen) {
        details_ = std::move(screen);
        dashboard()->navigationController()->pushViewController(details_, false);
        step(0.5);
    }
    void openService(const std::shared_ptr<Service>& service,
                     std::vector<std::shared_ptr<PrintableContent>> items,
                     const std::string& profile = "phone568", bool showSwitch = false) {
        launchOn(profile);
        auto screen =
            ScreenCatalogue::shared().makeAs<ServiceDetailsViewController>("ServiceDetailsViewController");
        ASSERT_TRUE(screen);
        screen->setPendingPrint(std::move(items), service, showSwitch);
        show(screen);
    }
    void openDirectory(const std::shared_ptr<LMDirectory>& directory,
                       std::vector<std::shared_ptr<PrintableContent>> items,
                       const std::shared_ptr<ServiceInfo>& nearby, const std::string& profile = "phone568") {
        launchOn(profile);
        auto screen =
            ScreenCatalogue::shared().makeAs<ServiceDetailsViewController>("ServiceDetailsViewController");
        ASSERT_TRUE(screen);
        screen->setPendingDirectoryPrint(std::move(items), directory, nearby);
        show(screen);
    }
    // As the print entry shows its shortcut printer: pushed on a phone, in
    // a sheet of its own on a tablet.
    void showAsThePrintEntryDoes(const std::shared_ptr<ServiceDetailsViewController>& screen) {
        if (AppAdditions::isTablet()) {
            AppAdditions::presentModalNavigationController(*dashboard(), screen);
        } else {
            dashboard()->navigationController()->pushViewController(screen, false);
        }
        step(0.5);
    }
    std::shared_ptr<platform::ViewController> top() const {
        return platform::Application::sharedApplication().topViewController();
    }

    std::shared_ptr<ServiceDetailsViewController> details_;
};

}  // namespace lumora::test
