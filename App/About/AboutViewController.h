#pragma once

#include <memory>
#include <string>

#include "App/Kit/Widgets/LumoraWebView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Web/WebViewDelegate.h"

namespace lumora {

// The about screen: the application's version and the company line over
// the page about the application (Resources/About.html, in a web view),
// and the ways to the terms of use and the legal information. Pushed by the
// settings screen; the catalogue makes it by its class name.
class AboutViewController : public platform::ViewController {
public:
    AboutViewController();
    std::string className() const override { return "AboutViewController"; }

    static std::shared_ptr<AboutViewController> make() { return std::make_shared<AboutViewController>(); }
    // The page the web view shows.
    static std::string pageUrl();

    const std::shared_ptr<platform::Label>& versionLabel() const { return versionLabel_; }
    const std::shared_ptr<platform::Label>& kvLabel() const { return kvLabel_; }
    const std::shared_ptr<platform::Button>& termsOfUseButton() const { return termsOfUseButton_; }
    const std::shared_ptr<platform::Button>& legalInformationButton() const {
        return legalInformationButton_;
    }
    const std::shared_ptr<LumoraWebView>& webView() const { return webView_; }

    void termsOfUseClick();
    void legalInformationClick();
    void back();

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    class PageDelegate;
    void pushTermsScreen(const std::string& interfaceName);

    std::shared_ptr<platform::Label> versionLabel_;
    std::shared_ptr<platform::Label> kvLabel_;
    std::shared_ptr<platform::Button> termsOfUseButton_;
    std::shared_ptr<platform::Button> legalInformationButton_;
    std::shared_ptr<LumoraWebView> webView_;
    std::shared_ptr<PageDelegate> pageDelegate_;
};

}  // namespace lumora
