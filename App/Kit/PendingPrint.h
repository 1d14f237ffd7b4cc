#pragma once

#include <memory>
#include <vector>

namespace lumora {

class PrintableContent;
class Service;

// A screen the print entry opens with the content to print: the printer
// selection, or the service details of the shortcut service.
class PendingPrint {
public:
    virtual ~PendingPrint() = default;
    // The content handed to the print entry, the shortcut service (nothing
    // for the printer selection) and whether the change-printer button shows.
    virtual void setPendingPrint(std::vector<std::shared_ptr<PrintableContent>> items,
                                 std::shared_ptr<Service> service, bool showSwitchPrinterButton) = 0;
};

}  // namespace lumora
