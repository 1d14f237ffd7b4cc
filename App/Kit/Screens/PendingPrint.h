#pragma once

#include <memory>
#include <vector>

namespace lumora {

class PrintableContent;
class LMDirectory;
class Service;
class ServiceInfo;

// A screen the print entry opens with the content to print: the printer
// selection, or the service details of the shortcut service.
class PendingPrint {
public:
    virtual ~PendingPrint() = default;
    // The content handed to the print entry, the shortcut service (nothing
    // for the printer selection) and whether the change-printer button shows.
    virtual void setPendingPrint(std::vector<std::shared_ptr<PrintableContent>> items,
                                 std::shared_ptr<Service> service, bool showSwitchPrinterButton) = 0;
    // Leaving asks the user first (the printer selection only).
    virtual void setShowConfirmationOnLeaving(bool) {}
    // The details of a provider rather than of one printer: the content it
    // takes, the directory and its nearest location (nothing when it has
    // none) as a suggestion.
    virtual void setPendingDirectoryPrint(std::vector<std::shared_ptr<PrintableContent>> items,
                                          std::shared_ptr<LMDirectory> directory,
                                          std::shared_ptr<ServiceInfo> nearby) {
        setPendingPrint(std::move(items), nullptr, false);
    }
};

}  // namespace lumora
