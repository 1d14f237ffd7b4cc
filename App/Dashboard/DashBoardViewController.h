#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "App/Kit/Screens/PluginViewController.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/PageControl.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/ScrollView.h"

namespace lumora {

// The sizes of the source grid on the device the application runs as.
struct DashboardGridMetrics {
    int columns = 3;
    int rowsPerPage = 3;
    double sideMargin = 15;
    double topMargin = 0;
    double buttonWidth = 86;
    double buttonHeight = 64.0;
    double verticalGap = 40;
    double labelFontSize = 11;
    // Inside the button above its bottom edge (tablets) or below it (phones).
    double labelDistance = 2;
    bool labelInside = false;
    double screenWidth = 320;

    // For the device, the interface orientation and the usable width.
    static DashboardGridMetrics forDevice(bool tablet, bool landscape, double screenHeight,
                                          double screenWidth);
    int pageCount(int buttons) const;
    double columnGap() const;
};

// The home screen: the content sources in a paged grid, the job list button
// and the settings button; the root of the main navigation.
class DashBoardViewController : public PluginViewController,
                                public platform::ScrollViewDelegate,
                                public platform::PopoverControllerDelegate {
public:
    // The tag of a source button's label.
    static constexpr int kButtonLabelTag = 1003;

    DashBoardViewController();
    std::string className() const override { return "DashBoardViewController"; }

    const DashboardGridMetrics& metrics() const { return metrics_; }
    const std::vector<std::shared_ptr<platform::Button>>& pluginButtons() const { return pluginButtons_; }
    std::shared_ptr<platform::ScrollView> scrollView() const { return scrollView_; }
    std::shared_ptr<platform::PageControl> pageControl() const { return pageControl_; }
    std::shared_ptr<platform::Button> yourPrintoutsButton() const { return yourPrintoutsButton_; }
    std::shared_ptr<platform::Label> whatYouWillPrintLabel() const { return whatYouWillPrintLabel_; }
    std::shared_ptr<platform::PopoverController> settingsPopover() const { return settingsPopover_; }

    void createPluginsPanel();
    std::vector<platform::Point> calcPluginsFuturePositions() const;
    void pluginButtonClick(platform::Button& button);
    void pluginButtonHighlighted(platform::Button& button);
    void pluginButtonNormal(platform::Button& button);
    void yourPrintoutsBarButtonItemClicked();
    void settingsButtonClicked();
    // Prints a file another application opened in this one, from a copy in
    // a job folder; nothing happens when no copy could be stored.
    void loadHandleContent(const std::optional<std::filesystem::path>& file);

    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    // The current page for a horizontal offset and a page width; page 0
    // while the width is not known yet.
    static int pageForOffset(double offsetX, double pageWidth);

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation to,
                                                   double duration) override;

private:
    void takeScreenMetrics(std::optional<platform::InterfaceOrientation> orientation = std::nullopt);
    void layOutPrintoutsButton();

    DashboardGridMetrics metrics_;
    std::shared_ptr<platform::ScrollView> scrollView_;
    std::shared_ptr<platform::PageControl> pageControl_;
    std::shared_ptr<platform::Button> yourPrintoutsButton_;
    std::shared_ptr<platform::Label> whatYouWillPrintLabel_;
    std::shared_ptr<platform::Label> printoutsLabel_;
    std::shared_ptr<platform::ImageView> printoutsIcon_;
    std::shared_ptr<platform::PopoverController> settingsPopover_;
    std::vector<std::shared_ptr<platform::Button>> pluginButtons_;
    // The next laying out builds the grid again.
    bool gridDue_ = false;
};

}  // namespace lumora
