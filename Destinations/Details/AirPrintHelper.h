#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Data.h"
#include "Platform/Print/PrintInteractionController.h"
#include "Platform/UI/Geometry.h"

namespace platform {
class View;
class ViewController;
}  // namespace platform

namespace lumora {

class PrintArguments;

// Prints one request on a printer of the local Wi-Fi directory through the
// system print dialog: the job named "Job from Lumora Enterprise" for the
// service's Bonjour name, the page range offered, each file's bytes. When
// the dialog reports the job completed it has the facade record the job
// (stored at once as finished for a Wi-Fi directory) and the owner open the
// job list; a failure shows the fixed "Error" / "Unable to print" alert.
//
// One helper serves one print: it records at most one job however often
// completion is reported. The owner keeps it while the dialog is up; the
// dialog's completion holds it only weakly. Main thread only.
class AirPrintHelper : public platform::PrintInteractionControllerDelegate,
                       public std::enable_shared_from_this<AirPrintHelper> {
public:
    static constexpr const char* kJobNameKey = "Job from Lumora Enterprise";
    // The alert's texts are fixed, not looked up.
    static constexpr const char* kErrorTitle = "Error";
    static constexpr const char* kErrorMessage = "Unable to print";
    static constexpr const char* kErrorButton = "OK";

    void setParentView(std::shared_ptr<platform::View> view) { parentView_ = std::move(view); }
    void setFramePosition(platform::Rect rect) { framePosition_ = rect; }
    void setOwnerController(std::weak_ptr<platform::ViewController> owner) {
        ownerController_ = std::move(owner);
    }
    platform::Rect framePosition() const { return framePosition_; }
    bool finished() const { return finished_; }

    // Configures and presents the dialog; returns at once. When no file
    // could be read there is nothing to print: the alert shows instead.
    void openAirPrint(const std::shared_ptr<PrintArguments>& arguments);

    // The items in the request's order: a stored file's bytes, else the
    // file's data; a file with neither, or whose stored bytes cannot be
    // read, is left out.
    static std::vector<platform::Data> printingItemsFor(const PrintArguments& arguments);

private:
    void completed(bool completed, const std::optional<platform::Error>& error);
    static void showFailure();

    std::shared_ptr<platform::View> parentView_;
    platform::Rect framePosition_;
    std::weak_ptr<platform::ViewController> ownerController_;
    std::shared_ptr<PrintArguments> arguments_;
    bool finished_ = false;
};

}  // namespace lumora
