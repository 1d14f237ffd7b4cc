#pragma once

#include <memory>
#include <string>

#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableViewController.h"
#include "Platform/UI/TextView.h"

namespace lumora {

// Where a user without a print service chooses one: enterprise printing,
// the public print locations or the access-control server. A static table
// scene of the authentication storyboard; each choice hands over to the
// shell's activation flows (the access-control row to its segue). It keeps
// no state and cannot be left backwards. Main thread only.
class ServiceSelectionTableViewController : public platform::TableViewController {
public:
    static constexpr const char* kAccessControlSegue = "PushKVAC";
    static constexpr double kHeaderHeight = 30;

    ServiceSelectionTableViewController();
    std::string className() const override { return "ServiceSelectionTableViewController"; }

    void calcTextFrameSize();

    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                           const platform::IndexPath&) override;
    std::optional<double> tableViewHeightForHeaderInSection(platform::TableView&, std::size_t) override {
        return kHeaderHeight;
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(platform::TableView&,
                                                                std::size_t section) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView& table, const platform::IndexPath& ip) override;
    void prepareForSegue(platform::StoryboardSegue& segue, platform::View* sender) override;

    std::shared_ptr<platform::TextView> textDescriptionEnterprise() const {
        return textDescriptionEnterprise_;
    }
    std::shared_ptr<platform::TextView> textDescriptionPPL() const { return textDescriptionPPL_; }
    std::shared_ptr<platform::TextView> textDescriptionKVAC() const { return textDescriptionKVAC_; }

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;

private:
    struct Row {
        std::shared_ptr<platform::ImageView> icon;
        std::shared_ptr<platform::Label> label;
        std::shared_ptr<platform::TextView> text;
    };
    Row row(std::size_t section) const;

    std::shared_ptr<platform::ImageView> enterpriseIcon_;
    std::shared_ptr<platform::Label> labelActivateEnterprise_;
    std::shared_ptr<platform::TextView> textDescriptionEnterprise_;
    std::shared_ptr<platform::ImageView> pplIcon_;
    std::shared_ptr<platform::Label> labelActivatePPL_;
    std::shared_ptr<platform::TextView> textDescriptionPPL_;
    std::shared_ptr<platform::ImageView> kvacIcon_;
    std::shared_ptr<platform::Label> labelActivateKVAC_;
    std::shared_ptr<platform::TextView> textDescriptionKVAC_;
    double laidOutWidth_ = 0;
};

}  // namespace lumora
