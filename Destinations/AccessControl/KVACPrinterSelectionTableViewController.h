#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/Button.h"
#include "Platform/UI/TableViewController.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextFieldDelegate.h"
#include "Services/DataModel/KVACPrinter.h"

namespace lumora {

// The screen that opened the QR scanner: it gets the scanned text.
class PreviousControllerDelegate {
public:
    virtual ~PreviousControllerDelegate() = default;
    virtual void modalDismissed(const std::string& text) = 0;
};

// Where the chosen held files are released: a printer address typed,
// scanned from a QR code or picked from the printers used before (newest
// first). Any text is passed on as it is; the print screen finds out
// whether a printer answers there.
class KVACPrinterSelectionTableViewController : public platform::TableViewController,
                                                public platform::TextFieldDelegate,
                                                public PreviousControllerDelegate {
public:
    static constexpr const char* kScreenName = "KVACPrinterSelectionTableViewController";
    static constexpr const char* kDateFormat = "%Y-%m-%d %H:%M:%S";

    KVACPrinterSelectionTableViewController();
    std::string className() const override { return "KVACPrinterSelectionTableViewController"; }

    const std::string& printerIp() const { return printerIp_; }
    const std::vector<std::shared_ptr<KVACPrinter>>& printerList() const { return printerList_; }
    std::shared_ptr<platform::TextField> printerAddressTextField() const { return printerAddressTextField_; }
    std::shared_ptr<platform::Button> qrCodeScanButton() const { return qrCodeScanButton_; }

    // "yyyy-MM-dd HH:mm:ss" in the device's time zone.
    static std::string formatLastUsed(std::chrono::system_clock::time_point when);

    void modalDismissed(const std::string& text) override;
    bool textFieldShouldReturn(platform::TextField& field) override;
    void openScanner();
    void back();

    std::size_t tableViewNumberOfRowsInSection(platform::TableView&, std::size_t) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                           const platform::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    void choose(std::string ip);

    std::string printerIp_;
    std::vector<std::shared_ptr<KVACPrinter>> printerList_;
    std::shared_ptr<platform::View> searchToolBar_;
    std::shared_ptr<platform::TextField> printerAddressTextField_;
    std::shared_ptr<platform::Button> qrCodeScanButton_;
};

}  // namespace lumora
