#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Kit/Screens/PendingPrint.h"
#include "App/Kit/Screens/PluginViewController.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"

namespace lumora {

class PrintableContent;
class Service;

// A screen that the shell opens but whose feature is built later: it
// carries the name of the screen it stands for (its class name, as the
// describe lines and the tests see it) and says plainly that the feature is
// not built yet. Each one is replaced when its feature arrives.
class NotBuiltViewController : public PluginViewController, public PendingPrint {
public:
    NotBuiltViewController(std::string screenName, std::string feature);
    std::string className() const override { return screenName_; }
    const std::string& feature() const { return feature_; }
    // "<feature> is not built yet."
    std::string message() const;

    // An optional button under the message.
    void setContinueAction(std::string title, std::function<void()> action);

    std::shared_ptr<platform::Label> messageLabel() const { return messageLabel_; }
    // What the print entry handed over, one file a line (empty: nothing).
    std::string receivedText() const;

    // What the printer selection and the service details will work on: the
    // content handed to the print entry, the shortcut service and whether the
    // change-printer button shows.
    void setPendingPrint(std::vector<std::shared_ptr<PrintableContent>> items,
                         std::shared_ptr<Service> service, bool showSwitchPrinterButton) override {
        pendingItems_ = std::move(items);
        service_ = std::move(service);
        showSwitchPrinterButton_ = showSwitchPrinterButton;
    }
    void setPendingDirectoryPrint(std::vector<std::shared_ptr<PrintableContent>> items,
                                  std::shared_ptr<LMDirectory> directory,
                                  std::shared_ptr<ServiceInfo> /*nearby*/) override {
        pendingItems_ = std::move(items);
        directory_ = std::move(directory);
    }
    const std::vector<std::shared_ptr<PrintableContent>>& pendingItems() const { return pendingItems_; }
    const std::shared_ptr<LMDirectory>& directory() const { return directory_; }
    const std::shared_ptr<Service>& service() const { return service_; }
    bool showSwitchPrinterButton() const { return showSwitchPrinterButton_; }

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    std::string screenName_;
    std::string feature_;
    std::string continueTitle_;
    std::function<void()> continueAction_;
    std::shared_ptr<platform::Label> messageLabel_;
    std::shared_ptr<platform::Label> receivedLabel_;
    std::shared_ptr<platform::Button> continueButton_;
    std::vector<std::shared_ptr<PrintableContent>> pendingItems_;
    std::shared_ptr<Service> service_;
    std::shared_ptr<LMDirectory> directory_;
    bool showSwitchPrinterButton_ = false;
};

// The screens of later features that the shell opens, by class name.
std::shared_ptr<NotBuiltViewController> makeNotBuiltScreen(const std::string& screenName);

}  // namespace lumora
