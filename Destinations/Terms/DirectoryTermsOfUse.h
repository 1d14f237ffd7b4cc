#pragma once

#include <memory>
#include <vector>

#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

class Disclaimer;

// Hears the user's answer to a directory's terms; both optional.
class DirectoryTermsOfUseDelegate {
public:
    virtual ~DirectoryTermsOfUseDelegate() = default;
    virtual void userAcceptsLicense() {}
    virtual void userDeniesLicense() {}
};

// A directory's terms of use, one disclaimer at a time, from the interface
// file "DirectoryTermsOfUse". Accept stores the agreement on the shown
// disclaimer at once and moves on; after the last the delegate hears
// acceptance; Deny tells the delegate at once. The delegate hears one answer
// only: taps after it (a second tap while the screen goes away) do nothing.
// The disclaimers show in the order they were stored. A link opens outside
// the application, and only over http or https. Main thread only.
class DirectoryTermsOfUse : public platform::ViewController {
public:
    static constexpr const char* kInterfaceName = "DirectoryTermsOfUse";

    // The directory's disclaimers (main data context).
    explicit DirectoryTermsOfUse(std::vector<std::shared_ptr<Disclaimer>> disclaimers);
    std::string className() const override { return "DirectoryTermsOfUse"; }

    // Not owned.
    void setDelegate(std::weak_ptr<DirectoryTermsOfUseDelegate> delegate) { delegate_ = std::move(delegate); }

    void acceptClick();
    void denyClick();
    void linkClick();

    // Those still to accept, the shown one first.
    const std::vector<std::shared_ptr<Disclaimer>>& disclaimersArray() const { return disclaimersArray_; }
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::TextView> textView() const { return textView_; }
    std::shared_ptr<platform::Button> linkButton() const { return linkButton_; }
    std::shared_ptr<platform::Button> acceptButton() const { return acceptButton_; }
    std::shared_ptr<platform::Button> denyButton() const { return denyButton_; }

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    void renderDisclaimer(const std::shared_ptr<Disclaimer>& disclaimer);
    // Tells the delegate, once for the screen's whole life.
    void answer(void (DirectoryTermsOfUseDelegate::*what)());

    std::vector<std::shared_ptr<Disclaimer>> disclaimersArray_;
    std::shared_ptr<Disclaimer> current_;
    std::weak_ptr<DirectoryTermsOfUseDelegate> delegate_;
    bool answered_ = false;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::TextView> textView_;
    std::shared_ptr<platform::Button> linkButton_;
    std::shared_ptr<platform::Button> acceptButton_;
    std::shared_ptr<platform::Button> denyButton_;
};

}  // namespace lumora
