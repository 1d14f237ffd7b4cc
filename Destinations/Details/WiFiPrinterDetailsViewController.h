#pragma once

#include <memory>
#include <string>

#include "Destinations/Details/AirPrintHelper.h"
#include "Destinations/Details/ServiceDetailsViewController.h"

namespace lumora {

// The details of a printer of the local Wi-Fi directory: the whole details
// page of its base, with the Print button titled "Print" and the job handed
// to the system print dialog through an AirPrintHelper instead of the
// cloud service. Main thread only.
class WiFiPrinterDetailsViewController : public ServiceDetailsViewController {
public:
    std::string className() const override { return "WiFiPrinterDetailsViewController"; }

    void buildServiceDetails() override;
    // Nothing without system printing (the "notification78" banner);
    // otherwise the checked files the directory takes go to a new helper,
    // which replaces the previous one.
    void printForReal() override;

    // The helper of the latest print.
    std::shared_ptr<AirPrintHelper> airPrint() const { return airPrint_; }

private:
    std::shared_ptr<AirPrintHelper> airPrint_;
};

}  // namespace lumora
