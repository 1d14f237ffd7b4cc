/*
 * Presents the home screen: a paged grid of print sources, a button for the user's printouts and
 * an entry to the settings. takeScreenMetrics() picks the grid's measures, each appearance marks
 * the grid as due, and the next layout pass places the scroll view and then rebuilds the buttons
 * through createPluginsPanel(). A button's tag is its index in PluginFactory, which is how a tap
 * finds the screen to push. Files handed over from outside enter through loadHandleContent(),
 * which returns to this screen before printing starts.
 */
#include "App/Dashboard/DashBoardViewController.h"

#include <algorithm>
#include <cmath>

#include "App/Dashboard/PluginFactory.h"
#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/AppDimensions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Screens/ShellServices.h"
#include "App/Kit/Screens/UserDefaultKeys.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextMeasure.h"
#include "Services/Facade/KVLumoraService.h"
#include "Sources/Model/LMFileManager.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {

namespace {

constexpr double kLabelMaxHeight = 32;
constexpr double kPrintoutsTextMaxWidth = 260;
constexpr double kHeadingTop = 6;
constexpr double kHeadingHeight = 22;
constexpr double kPageControlHeight = 20;

}  // namespace

// Picks the grid's measures by device. Fields not assigned here keep the struct's defaults, so a
// phone of another height uses those alone, apart from the screen width.
DashboardGridMetrics DashboardGridMetrics::forDevice(bool tablet, bool landscape, double screenHeight,
                                                     double screenWidth) {
    DashboardGridMetrics m;
    // A whole number, because calcPluginsFuturePositions() multiplies it to find where each page
    // starts.
    m.screenWidth = std::floor(screenWidth);
    if (tablet) {
        m.columns = landscape ? 4 : 3;
        m.sideMargin = 55;
        m.topMargin = 30;
        m.buttonWidth = 164;
        m.buttonHeight = 144.0;
        m.verticalGap = 62;
        m.labelFontSize = 18;
        m.labelDistance = 10;
        m.labelInside = true;
    } else if (std::fabs(screenHeight - 568) < 2.220446049250313e-16) {
        m.topMargin = 10;
        m.buttonHeight = 73.5;
        m.verticalGap = 45;
    }
    return m;
}

// Rounds up: with 3 columns and 3 rows a page holds 9, so 9 buttons need 1 page and 10 need 2. No
// buttons give 0 pages; the lower limit of 1 per page prevents a division by zero.
int DashboardGridMetrics::pageCount(int buttons) const {
    const int perPage = std::max(1, columns * rowsPerPage);
    return buttons / perPage + (buttons % perPage != 0 ? 1 : 0);
}

// Shares the width left between the margins equally among the gaps. A tablet 768 wide with 3
// columns gives (768 - 110 - 492) / 2 = 83. A single column has no gap, and returning early avoids
// dividing by zero.
double DashboardGridMetrics::columnGap() const {
    if (columns < 2) return 0;
    return std::floor((screenWidth - 2 * sideMargin - columns * buttonWidth) / (columns - 1));
}

DashBoardViewController::DashBoardViewController() : PluginViewController("DashBoardViewController") {}

void DashBoardViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("scrollView", &scrollView_);
    bindings.bindOutlet("pageControl", &pageControl_);
    bindings.bindOutlet("yourPrintoutsButton", &yourPrintoutsButton_);
    bindings.bindOutlet("whatYouWillPrintLabel", &whatYouWillPrintLabel_);
    bindings.bindAction("yourPrintoutsBarButtonItemClicked",
                        [this](platform::View&) { yourPrintoutsBarButtonItemClicked(); });
}

// Without an argument the application's present orientation counts; the rotation callback passes
// the coming one instead.
void DashBoardViewController::takeScreenMetrics(std::optional<platform::InterfaceOrientation> orientation) {
    auto& app = platform::Application::sharedApplication();
    const auto o = orientation.value_or(app.interfaceOrientation());
    metrics_ =
        DashboardGridMetrics::forDevice(AppAdditions::isTablet(), platform::isLandscape(o),
                                        app.screenBounds().height(), AppDimensions::currentSize().width);
}

void DashBoardViewController::viewDidLoad() {
    PluginViewController::viewDidLoad();
    // The screen layer does not paint patterns: the backdrop's own colour
    // stands for it.
    view()->setBackgroundPatternImage("bkg_full_");
    view()->setBackgroundColor(platform::Color::fromRgb(237, 240, 242));
    takeScreenMetrics();
    pluginButtons_.clear();

    navigationItem().leftBarButtonItem = InterfaceHelper::barButtonWithImageAndActionForTarget(
        "settings_", [this](platform::BarButtonItem&) { settingsButtonClicked(); });
    navigationItem().leftBarButtonItem->setTintColor(InterfaceHelper::kvBlueColor());
    navigationItem().leftBarButtonItem->setTitle("Settings");
    auto logo = std::make_shared<platform::ImageView>(platform::Rect::make(0, 0, 160, 30));
    logo->setImageNamed("KV_Lumora_enterprise_logo_");
    logo->setAccessibilityLabel("KV Lumora Enterprise");
    navigationItem().titleView = logo;
    if (whatYouWillPrintLabel_) whatYouWillPrintLabel_->setText(platform::localizedString("hint28"));

    if (yourPrintoutsButton_) {
        const bool tablet = AppAdditions::isTablet();
        InterfaceHelper::configureBlueButton(*yourPrintoutsButton_);
        yourPrintoutsButton_->setAccessibilityLabel(platform::localizedString("Your printouts"));
        printoutsIcon_ = std::make_shared<platform::ImageView>();
        printoutsIcon_->setImageNamed("Dashboard_Printouts_ico");
        printoutsIcon_->setContentMode(platform::ContentMode::Center);
        printoutsLabel_ = std::make_shared<platform::Label>();
        printoutsLabel_->setText(platform::localizedString("Your printouts"));
        printoutsLabel_->setTextColor(platform::Color::fromRgb(255, 255, 255));
        printoutsLabel_->setBold(true);
        printoutsLabel_->setFontSize(tablet ? 20 : 15);
        yourPrintoutsButton_->addSubview(printoutsIcon_);
        yourPrintoutsButton_->addSubview(printoutsLabel_);
    }

    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // Seeds the unit setting from the locale when none is stored, so a value saved earlier
    // survives later launches.
    if (!defaults.hasKey(kMetricSystemKey)) {
        defaults.setBool(kMetricSystemKey, platform::Locale::currentLocale().usesMetricSystem());
    }

    if (scrollView_) {
        scrollView_->setPagingEnabled(true);
        scrollView_->setShowsHorizontalScrollIndicator(false);
        scrollView_->setShowsVerticalScrollIndicator(false);
        scrollView_->setScrollsToTop(false);
        auto self = selfAs<DashBoardViewController>();
        scrollView_->setDelegate(std::static_pointer_cast<platform::ScrollViewDelegate>(self));
    }
    if (pageControl_) {
        pageControl_->setCurrentPage(0);
        pageControl_->setHidesForSinglePage(true);
    }
}

void DashBoardViewController::viewWillAppear(bool animated) {
    PluginViewController::viewWillAppear(animated);
    takeScreenMetrics();
    // The grid is built again at each appearance, once the layout has put
    // its scroll view in place (the pages take the scroll view's size).
    gridDue_ = true;
    view()->setNeedsLayout();
}

void DashBoardViewController::viewWillLayoutSubviews() {
    // The interface file is drawn for the smallest phone; the parts follow
    // the screen's size: heading on top, the job list button at the bottom,
    // the grid with its page indicator between them.
    auto bounds = view()->bounds();
    const double inset = topLayoutGuideLength();
    // The origin moves down by as much as the height shrinks, so maxY() still marks the bottom
    // edge of the view.
    bounds.origin.y = inset;
    bounds.size.height -= inset;
    const bool tablet = AppAdditions::isTablet();
    const double buttonHeight = tablet ? 60 : 50;
    const double margin = tablet ? 20 : 10;
    if (whatYouWillPrintLabel_) {
        whatYouWillPrintLabel_->setFontSize(tablet ? 20 : 15);
        whatYouWillPrintLabel_->setFrame(platform::Rect::make(
            margin, inset + kHeadingTop, bounds.width() - 2 * margin, tablet ? 30 : kHeadingHeight));
    }
    // The lower parts are placed from the bottom up and the grid gets the rest. On a phone view
    // 568 high with an inset of 64, the button starts at 508, the page indicator at 484 and the
    // grid at 94, which leaves it 390.
    const double buttonY = bounds.maxY() - buttonHeight - margin;
    if (yourPrintoutsButton_) {
        yourPrintoutsButton_->setFrame(
            platform::Rect::make(margin, buttonY, bounds.width() - 2 * margin, buttonHeight));
        layOutPrintoutsButton();
    }
    const double pageY = buttonY - kPageControlHeight - 4;
    if (pageControl_)
        pageControl_->setFrame(platform::Rect::make(0, pageY, bounds.width(), kPageControlHeight));
    if (scrollView_) {
        const double top = inset + kHeadingTop + (tablet ? 30 : kHeadingHeight) + 2;
        scrollView_->setFrame(platform::Rect::make(0, top, bounds.width(), std::max(0.0, pageY - top)));
    }
    // Must follow the scroll view's frame above, since the panel takes its page size from it.
    // Clearing the flag keeps later layout passes from rebuilding the grid until the next
    // appearance.
    if (gridDue_) {
        gridDue_ = false;
        createPluginsPanel();
    }
}

void DashBoardViewController::layOutPrintoutsButton() {
    if (!printoutsLabel_ || !printoutsIcon_) return;
    const auto frame = yourPrintoutsButton_->bounds();
    const auto text = platform::TextMeasure::sizeOfText(printoutsLabel_->text(), printoutsLabel_->fontSize(),
                                                        kPrintoutsTextMaxWidth, 1, true);
    // The shift of 18 makes room for the icon, so that icon and text look centred as a pair. In a
    // button 300 wide with a text of 100, the label runs from 118 to 218 and the icon from 85 to
    // 109.
    const double labelX = frame.width() / 2 - text.width / 2 + 18;
    printoutsLabel_->setFrame(
        platform::Rect::make(labelX, (frame.height() - text.height) / 2, text.width, text.height));
    printoutsIcon_->setFrame(platform::Rect::make(labelX - 33, 0, 24, frame.height()));
}

void DashBoardViewController::createPluginsPanel() {
    if (!scrollView_) return;
    // Iterates over a copy, because removeFromSuperview() changes the scroll view's own list of
    // subviews.
    for (const auto& sub : std::vector<std::shared_ptr<platform::View>>(scrollView_->subviews())) {
        sub->removeFromSuperview();
    }
    pluginButtons_.clear();

    const int pages = metrics_.pageCount(PluginFactory::kSourceCount);
    if (pageControl_) pageControl_->setNumberOfPages(pages);
    const auto frame = scrollView_->frame();
    // Pages scroll by the scroll view's width while the buttons are placed by
    // metrics_.screenWidth; the two must agree, or later pages drift out of line.
    scrollView_->setContentSize(platform::Size{frame.width() * pages, frame.height()});

    const auto origins = calcPluginsFuturePositions();
    for (int index = 0; index < PluginFactory::kSourceCount; ++index) {
        const auto origin = origins[static_cast<std::size_t>(index)];
        auto button = std::make_shared<platform::Button>(
            platform::Rect::make(origin.x, origin.y, metrics_.buttonWidth, metrics_.buttonHeight));
        button->setExclusiveTouch(true);
        button->setBackgroundColor(std::nullopt);
        // pluginButtonClick() hands this tag to PluginFactory::view(), so it has to stay the
        // source's index.
        button->setTag(index);
        const auto text = PluginFactory::text(index);
        button->setAccessibilityLabel(text);
        // The handlers are stored in the button itself, so a shared pointer captured there would
        // keep the button alive for ever. The raw pointer is enough, as they run on that same
        // button.
        auto* raw = button.get();
        button->addAction(platform::ControlEventTouchUpInside,
                          [this, raw](platform::Control&) { pluginButtonClick(*raw); });
        // These two groups mirror each other: touching or dragging back in whitens the label,
        // while leaving, releasing outside or a cancelled touch restores it. A release inside is
        // handled by pluginButtonClick().
        button->addAction(platform::ControlEventTouchDown | platform::ControlEventTouchDragEnter,
                          [this, raw](platform::Control&) { pluginButtonHighlighted(*raw); });
        button->addAction(platform::ControlEventTouchUpOutside | platform::ControlEventTouchDragExit |
                              platform::ControlEventTouchCancel,
                          [this, raw](platform::Control&) { pluginButtonNormal(*raw); });
        button->setImageForState(platform::ResizableImage::named(PluginFactory::iconName(index)),
                                 platform::ControlStateNormal);
        // Both icons are checked before iconSelectedName() is dereferenced; a source lacking
        // either gets just the normal image.
        if (PluginFactory::icon(index) && PluginFactory::iconSelected(index)) {
            const auto selected = platform::ResizableImage::named(*PluginFactory::iconSelectedName(index));
            button->setImageForState(selected, platform::ControlStateHighlighted);
            button->setImageForState(selected, platform::ControlStateSelected);
        }

        auto label = std::make_shared<platform::Label>();
        label->setTag(kButtonLabelTag);
        label->setText(text);
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setNumberOfLines(2);
        label->setFontSize(metrics_.labelFontSize);
        label->setTextColor(InterfaceHelper::mediumGrayColor());
        label->setBackgroundColor(std::nullopt);
        // Measured as drawn (not bold): a label measured in bold took a
        // second line it never drew and stood half a line low.
        const double height = std::min(
            kLabelMaxHeight, platform::TextMeasure::sizeOfText(text, metrics_.labelFontSize,
                                                               metrics_.buttonWidth, 0, label->isBold())
                                 .height);
        // Inside, the label is measured up from the button's bottom edge: a height of 22 on a
        // tablet gives 144 - 22 - 10 = 112. Otherwise it hangs below the button's bounds.
        const double y = metrics_.labelInside ? metrics_.buttonHeight - height - metrics_.labelDistance
                                              : metrics_.buttonHeight + metrics_.labelDistance;
        label->setFrame(platform::Rect::make(0, y, metrics_.buttonWidth, height));
        button->addSubview(label);
        scrollView_->addSubview(button);
        pluginButtons_.push_back(button);
    }
}

// Computes one origin per source in index order, filling a row, then the rows of a page, then the
// next page to the right. It reads metrics_ alone, so the rotation callback can reuse it without
// rebuilding any button.
std::vector<platform::Point> DashBoardViewController::calcPluginsFuturePositions() const {
    std::vector<platform::Point> origins;
    const double gap = metrics_.columnGap();
    double x = metrics_.sideMargin;
    double y = metrics_.topMargin;
    int column = 1;
    int row = 1;
    const int perPage = std::max(1, metrics_.columns * metrics_.rowsPerPage);
    for (int index = 0; index < PluginFactory::kSourceCount; ++index) {
        origins.push_back({x, y});
        if (column < metrics_.columns) {
            x += gap + metrics_.buttonWidth;
            ++column;
        } else {
            column = 1;
            // The integer division gives the page of the next button. With 9 per page, index 2
            // gives 3 / 9 = 0 and stays on the first page, while index 8 gives 9 / 9 = 1 and moves
            // one screen width to the right.
            x = metrics_.sideMargin + ((index + 1) / perPage) * metrics_.screenWidth;
            ++row;
            // The vertical position returns to the top exactly when the line above has stepped to
            // a new page, as both count columns times rows.
            if (row > metrics_.rowsPerPage) {
                row = 1;
                y = metrics_.topMargin;
            } else {
                y += metrics_.verticalGap + metrics_.buttonHeight;
            }
        }
    }
    return origins;
}

void DashBoardViewController::willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation to,
                                                                        double duration) {
    PluginViewController::willAnimateRotationToInterfaceOrientation(to, duration);
    if (!AppAdditions::isTablet()) return;
    // Page count and content size stay until the next rebuild.
    takeScreenMetrics(to);
    const auto origins = calcPluginsFuturePositions();
    // Before the first layout pass there are no buttons yet, so the loop is bounded by both lists.
    // Sizes are kept and just the origins move.
    for (std::size_t i = 0; i < pluginButtons_.size() && i < origins.size(); ++i) {
        auto frame = pluginButtons_[i]->frame();
        frame.origin = origins[i];
        pluginButtons_[i]->setFrame(frame);
    }
}

// Gives the page that fills most of the view, changing at the half-way point: with a width of 320,
// an offset of 159 is page 0 and 160 is page 1. The negated test also catches a NaN width, for
// which "pageWidth <= 0" would be false.
int DashBoardViewController::pageForOffset(double offsetX, double pageWidth) {
    if (!(pageWidth > 0)) return 0;
    return static_cast<int>(std::floor((offsetX - pageWidth / 2) / pageWidth)) + 1;
}

void DashBoardViewController::scrollViewDidScroll(platform::ScrollView& scrollView) {
    if (pageControl_)
        pageControl_->setCurrentPage(pageForOffset(scrollView.contentOffset().x, scrollView.frame().width()));
}

void DashBoardViewController::pluginButtonHighlighted(platform::Button& button) {
    if (auto* label = dynamic_cast<platform::Label*>(button.viewWithTag(kButtonLabelTag))) {
        label->setTextColor(platform::Color::fromRgb(255, 255, 255));
    }
}

void DashBoardViewController::pluginButtonNormal(platform::Button& button) {
    if (auto* label = dynamic_cast<platform::Label*>(button.viewWithTag(kButtonLabelTag))) {
        label->setTextColor(InterfaceHelper::mediumGrayColor());
    }
}

void DashBoardViewController::pluginButtonClick(platform::Button& button) {
    // A release inside doesn't trigger the handlers that restore the label, so the white set on
    // touch-down is undone here.
    pluginButtonNormal(button);
    // Clears out temporary files before the next source's screen is created.
    if (auto shell = shellServices()) shell->service().cleanupTempFiles();
    auto screen = PluginFactory::view(button.tag());
    if (!screen) return;
    bool animated = true;
    // The raw pointer is used before the screen is moved into the navigation controller. The
    // delegate is passed as a weak pointer, so it doesn't keep the dashboard alive.
    if (auto* plugin = asPluginScreen(screen.get())) {
        plugin->setDelegate(weak_from_this());
        animated = plugin->animated();
    }
    if (auto nav = navigationController()) nav->pushViewController(std::move(screen), animated);
}

void DashBoardViewController::yourPrintoutsBarButtonItemClicked() {
    AppAdditions::pushJobHistory(*this, false);
}

void DashBoardViewController::settingsButtonClicked() {
    auto settings = ScreenCatalogue::shared().make("MoreViewController");
    if (auto shell = shellServices()) shell->setMoreViewController(settings);
    std::shared_ptr<platform::ViewController> shown = settings;
    // A tablet gets the settings inside a navigation controller of their own; elsewhere the bare
    // screen is passed on.
    if (AppAdditions::isTablet()) {
        auto nav = AppNavigationController::withRoot(settings);
        nav->setNavigationBarTranslucent(false);
        shown = nav;
    }
    auto self = selfAs<DashBoardViewController>();
    // The returned popover is kept so that loadHandleContent() can dismiss it when a file arrives
    // while the settings are open.
    settingsPopover_ = AppAdditions::pushOrPopoverForWithDelegateSourceButtonAndNavControl(
        *this, shown, std::static_pointer_cast<platform::PopoverControllerDelegate>(self),
        navigationController());
}

void DashBoardViewController::loadHandleContent(const std::optional<std::filesystem::path>& file) {
    if (!file) return;
    // A file that could not be stored (a full disk) is not handed to
    // printing empty; the screens stay as they are and the log says why.
    const auto copy = LMFileManager::copyFileToSecureStorageWithFileName(*file, file->filename().string());
    if (!copy) return;
    // The popover goes first, then the screens return to the dashboard, and the navigation bar is
    // made visible whichever screen was left.
    if (AppAdditions::isTablet() && settingsPopover_) settingsPopover_->dismissPopoverAnimated(false);
    AppAdditions::forceHome(*this, false);
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
    // Built from the stored copy's name and path, not from the file that came in, so printing
    // doesn't depend on the original staying in place. No data is passed, just the path.
    auto content = PrintableContent::contentWithDataFileNameUrlShouldRender(
        std::nullopt, copy->filename().string(), *copy, false);
    AppAdditions::printContentSource(*this, content, "OPENIN");
}

}  // namespace lumora
