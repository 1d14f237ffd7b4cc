// The Wi-Fi printer's details over the shell, with the print dialog's
// hand-off replaced by a backend that records each request and answers when
// the test says so: what the dialog is given, how it is shown and what each
// answer does to the screen and the job history.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Destinations/Details/WiFiPrinterDetailsViewController.h"
#include "Platform/Print/PrintDialogViewController.h"
#include "Platform/Print/PrintInteractionController.h"
#include "Platform/UI/PopoverController.h"
#include "Services/DataModel/JobInfo.h"
#include "tests/servicedetails/ServiceDetailsFixture.h"

namespace lumora::test {

// Keeps every request and its completion; answers only when told.
class RecordingPrintBackend : public platform::PrintBackend {
public:
    void submit(platform::PrintJobRequest request, Completion completion) override {
        requests.push_back(std::move(request));
        completions.push_back(std::move(completion));
    }
    // Answers the latest request `times` times.
    void answer(const platform::PrintJobOutcome& outcome, int times = 1) {
        for (int i = 0; i < times; ++i) completions.back()(outcome);
    }

    std::vector<platform::PrintJobRequest> requests;
    std::vector<Completion> completions;
};

class WifiPrintTest : public ServiceDetailsTest {
protected:
    static constexpr const char* kPrinterName = "Lab.Printer 2";

    void SetUp() override {
        ServiceDetailsTest::SetUp();
        if (HasFatalFailure()) return;
        platform::PrintInteractionController::reset();
        backend_ = std::make_shared<RecordingPrintBackend>();
        platform::PrintInteractionController::setBackend(backend_);
    }
    void TearDown() override {
        platform::PrintInteractionController::reset();
        ServiceDetailsTest::TearDown();
    }

    // A printer of the built-in Wi-Fi directory as the Wi-Fi search stores it.
    std::shared_ptr<Service> wifiPrinter() {
        auto main = mainContext();
        auto directory = DataAccessHelper::getDirectoryOfTypeOnContext("WIFI", main);
        EXPECT_TRUE(directory);
        auto service = storeService(directory, {.name = kPrinterName});
        service->setServiceHash(std::string(kPrinterName) + "._ipp._tcp.local");
        EXPECT_TRUE(main->save());
        return service;
    }

    // The Wi-Fi details of a printer with the items, on the profile.
    std::shared_ptr<WiFiPrinterDetailsViewController> openWifi(
        std::vector<std::shared_ptr<PrintableContent>> items, const std::string& profile = "phone568") {
        auto service = wifiPrinter();
        launchOn(profile);
        auto screen = ScreenCatalogue::shared().makeAs<WiFiPrinterDetailsViewController>(
            "WiFiPrinterDetailsViewController");
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        screen->setPendingPrint(std::move(items), service, false);
        show(screen);
        return screen;
    }

    static std::shared_ptr<platform::PrintInteractionController> printController() {
        return platform::PrintInteractionController::sharedPrintController();
    }
    static std::shared_ptr<platform::PrintDialogViewController> dialog() {
        return printController()->dialog();
    }

    // The details' Print, as a finger taps it.
    void tapPrint() {
        ASSERT_TRUE(details_);
        ASSERT_EQ(platform::ScreenInput::tapOnView(*details_->printButton()), platform::InputResult::Done);
        step(0.5);
    }

    static std::size_t storedJobs() { return DataAccessHelper::getJobHistory().size(); }

    std::shared_ptr<RecordingPrintBackend> backend_;
};

}  // namespace lumora::test
