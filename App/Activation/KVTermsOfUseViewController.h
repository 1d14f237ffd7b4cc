#pragma once

#include <memory>
#include <string>

#include "Platform/UI/AlertViewDelegate.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

// The terms of use and privacy terms: accepted once before anything else
// (the first screen of the authentication storyboard), shown again from the
// about screen, whose legal-information page uses the same class with its
// own interface file. Main thread only.
class KVTermsOfUseViewController : public platform::ViewController, public platform::AlertViewDelegate {
public:
    static constexpr const char* kTermsInterface = "KVTermsOfUseViewController";
    static constexpr const char* kLicenseInterface = "KVLicenseViewController";
    // The segue of the Accept button in the storyboard.
    static constexpr const char* kAcceptSegue = "Accept";
    // The maker's privacy statement, always over https.
    static constexpr const char* kPrivacyStatementUrl =
        "https://www.kv-lumora.com/us/en/privacy/ww-privacy.html";

    explicit KVTermsOfUseViewController(std::string interfaceName = kTermsInterface);
    std::string className() const override { return "KVTermsOfUseViewController"; }
    bool isLegalInformation() const { return interfaceName() == kLicenseInterface; }

    bool shouldPerformSegueWithIdentifier(const std::string& identifier, platform::View* sender) override;
    void prepareForSegue(platform::StoryboardSegue&, platform::View*) override {}
    void denyClick();
    void privacyClick();
    void back();

    std::shared_ptr<platform::Button> buttonAccept() const { return buttonAccept_; }
    std::shared_ptr<platform::Button> buttonDeny() const { return buttonDeny_; }
    std::shared_ptr<platform::Button> privacyButton() const { return privacyButton_; }
    std::shared_ptr<platform::TextView> textTermsDescription() const { return textTermsDescription_; }
    // The legal-information page's text, and the scroller that holds it
    // below the bars.
    std::shared_ptr<platform::TextView> legalTextView() const { return legalTextView_; }
    std::shared_ptr<platform::ScrollView> legalScrollView() const { return legalScrollView_; }

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    void layOutLegalInformation();

    std::shared_ptr<platform::Label> labelPrivacyTerms_;
    std::shared_ptr<platform::TextView> textTermsDescription_;
    std::shared_ptr<platform::Button> buttonAccept_;
    std::shared_ptr<platform::Button> buttonDeny_;
    std::shared_ptr<platform::Button> privacyButton_;
    std::shared_ptr<platform::Label> privacyTermsLabel_;
    std::shared_ptr<platform::Label> bigTextLabel_;
    std::shared_ptr<platform::ScrollView> legalScrollView_;
    std::shared_ptr<platform::TextView> legalTextView_;
};

}  // namespace lumora
