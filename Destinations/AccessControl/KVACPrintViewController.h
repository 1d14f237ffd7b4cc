#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "App/Kit/Threads/BackgroundAction.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/AlertViewDelegate.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/ViewController.h"
#include "Services/Parsers/KVACFile.h"

namespace lumora {

// The last step of the access-control road: releases every chosen held
// file at the printer address, optionally deleting each on the server, and
// remembers the address with the time of use once all are released.
//
// The releases go out on the access-control worker one after another, each
// reply handled on the main thread. A batch remembers each file's outcome:
// a released file leaves the choice at once, so a new tap after a partial
// failure sends only the files not yet released and nothing prints twice.
class KVACPrintViewController : public platform::ViewController, public platform::AlertViewDelegate {
public:
    static constexpr const char* kScreenName = "KVACPrintViewController";
    // The server's document for a release it took has exactly this length.
    static constexpr std::size_t kReleasedReplyLength = 192;
    static constexpr int kHomeAlertTag = 1001;

    KVACPrintViewController();
    std::string className() const override { return "KVACPrintViewController"; }

    const std::string& printerIp() const { return printerIp_; }
    void setPrinterIp(std::string ip) { printerIp_ = std::move(ip); }

    void onPrintButtonClick();
    void back();
    void home();
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

    int fileCounter() const { return fileCounter_; }
    bool printError() const { return printError_; }
    bool printDone() const { return printDone_; }
    bool isSending() const { return sending_; }
    // The guids released in this screen's batches, in the order released.
    const std::vector<std::string>& releasedGuids() const { return released_; }

    std::shared_ptr<platform::Button> printButton() const { return printButton_; }
    std::shared_ptr<platform::Switch> deleteAfter() const { return deleteAfter_; }
    std::shared_ptr<platform::View> doneContainer() const { return doneContainer_; }
    std::shared_ptr<platform::Label> gTitle() const { return gTitle_; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    bool replied(const std::string& guid, const std::optional<platform::Data>& bytes, bool failed);
    void batchEnded();
    void rememberPrinter();
    void leave();

    std::string printerIp_;
    int fileCounter_ = 0;
    bool printError_ = false;
    bool printDone_ = false;
    bool sending_ = false;
    bool deleteAfterBatch_ = false;
    std::vector<std::string> released_;
    std::shared_ptr<platform::Label> kvacTextLabel_;
    std::shared_ptr<platform::Label> gTitle_;
    std::shared_ptr<platform::Button> printButton_;
    std::shared_ptr<platform::ActivityIndicatorView> activityIndicator_;
    std::shared_ptr<platform::Switch> deleteAfter_;
    std::shared_ptr<platform::Label> deleteLabel_;
    std::shared_ptr<platform::View> doneContainer_;
    std::shared_ptr<platform::Label> doneLabel_;
    // Its requests to the access-control server, one at a time, and its
    // deferred steps: nothing reaches the screen once it went.
    BackgroundAction background_{1};
};

}  // namespace lumora
