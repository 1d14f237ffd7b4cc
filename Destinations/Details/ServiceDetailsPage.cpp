// The details page, laid out in code from top to bottom at a running
// position in whole points and built again from scratch each time.
#include <cmath>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Helpers/NumberHelper.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "Destinations/Details/ServiceDetailsViewController.h"
#include "Destinations/JobOptions/JobSetupView.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/TextMeasure.h"
#include "Services/DataModel/Capability.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/ServiceInfo.h"
#include "Services/Facade/ImageProvider.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Helpers/PPLConfigurationConstants.h"
#include "Services/Helpers/TextCompare.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {

using platform::Color;
using platform::Rect;

namespace {

constexpr Color kPageClear{0, 0, 0, 0};
constexpr Color kPageText = Color::fromRgb(60, 60, 60);
constexpr Color kPageGray = Color::fromRgb(130, 130, 130);
constexpr Color kPageBlue = Color::fromRgb(41, 126, 157);
// Both side margins may stretch, so a piece of fixed width stays centred when the page changes its
// width.
constexpr std::uint32_t kKeptCentred =
    platform::ViewAutoresizingFlexibleLeftMargin | platform::ViewAutoresizingFlexibleRightMargin;

std::shared_ptr<platform::ImageView> pageImage(Rect frame, std::string_view name) {
    auto image = std::make_shared<platform::ImageView>(frame);
    image->setImageNamed(name);
    return image;
}

// The card behind the file row keeps its rounded corners at any size: only
// the column after the caps stretches.
constexpr double kCardPieceCap = 12;

std::shared_ptr<platform::ImageView> cardPiece(Rect frame, std::string_view name) {
    auto image = std::make_shared<platform::ImageView>(frame);
    image->setImage(ServiceDetailsViewController::cardImage(name));
    return image;
}

// The height a text takes at a width in a font, wrapping at words.
double textHeight(const std::string& text, double width, double fontSize, bool bold) {
    // An empty text takes no room at all. Other heights are rounded up to whole points, so 31.2
    // becomes 32 and the last line is not cut.
    if (text.empty()) return 0;
    return std::ceil(platform::TextMeasure::sizeOfText(text, fontSize, width, 0, bold).height);
}

// The provider's picture of a directory; nothing where it has none. The
// Wi-Fi directory answers with a picture of no pixels, which an image view
// would draw as a missing picture (a grey box): that too is nothing.
std::shared_ptr<platform::Image> directoryImage(int number, const std::shared_ptr<LMDirectory>& directory) {
    if (!directory) return nullptr;
    auto image = appService().imageProvider().getImageDirectory(number, directory);
    return image && !image->isEmpty() ? image : nullptr;
}

// The column the page is laid out in, in the coordinates of the screen's view. It is worked out
// again by each builder that needs it, so a rebuild follows a changed width.
struct Column {
    double width;
    double centre;
    double left;
    bool tablet;
};

Column pageColumn(const platform::View& view) {
    const bool tablet = AppAdditions::isTablet();
    const double centre = view.bounds().width() / 2;
    // The width is fixed and only the position follows the view. A phone view 320 wide has its
    // centre at 160 and its left edge at 160 - 150 = 10; a tablet view 768 wide has them at 384
    // and 384 - 222 = 162.
    const double width = tablet ? 444 : 300;
    return {width, centre, centre - width / 2, tablet};
}

}  // namespace

// Tallies over the whole list of files. The supported count and the counts by type take in files
// that are not selected too; only the selected count and the megabytes depend on the selection.
struct ServiceDetailsViewController::Counts {
    int total = 0;
    int selected = 0;
    int supported = 0;
    double selectedMegabytes = 0;
    int documents = 0;
    int images = 0;
    int spreadsheets = 0;
    int presentations = 0;
    int pdfs = 0;
};

// The verdict on the selection. Level 2 has nothing to report, 1 warns and 0 refuses, and the
// defaults are those of a selection without a problem. An unset row image leaves the icon chosen
// by file type in place.
struct ServiceDetailsViewController::Classification {
    int level = 2;
    std::optional<std::string> rowImage;
    bool printEnabled = true;
    std::string title;
    std::string detail;
};

platform::ResizableImage ServiceDetailsViewController::cardImage(std::string_view name) {
    return platform::ResizableImage::named(name).stretchableImage(kCardPieceCap, 0);
}

ServiceDetailsViewController::Counts ServiceDetailsViewController::countSelection() const {
    Counts counts;
    double bytes = 0;
    for (const auto& selection : printContent_) {
        ++counts.total;
        if (selection->selected) {
            ++counts.selected;
            // A selected entry without content still counts as selected but adds no bytes.
            if (selection->printableContent) bytes += selection->printableContent->fileSize();
        }
        if (selection->supportedByDirectory) ++counts.supported;
        if (!selection->printableContent) continue;
        // Word and rich text share one counter. A type not listed here raises none of them, so
        // from then on no counter can reach the total and the icon and text for mixed files are
        // used.
        switch (selection->printableContent->type()) {
            case PrintableContentType::MicrosoftWord:
            case PrintableContentType::RichText:
                ++counts.documents;
                break;
            case PrintableContentType::Image:
                ++counts.images;
                break;
            case PrintableContentType::MicrosoftExcel:
                ++counts.spreadsheets;
                break;
            case PrintableContentType::MicrosoftPowerpoint:
                ++counts.presentations;
                break;
            case PrintableContentType::PDF:
                ++counts.pdfs;
                break;
            default:
                break;
        }
    }
    // Bytes become units of 1024 x 1024 with the fraction kept: 5,242,880 bytes give 5.0 and
    // 5,505,024 give 5.25. The quota check in classify() relies on that fraction.
    counts.selectedMegabytes = bytes / 1024.0 / 1024.0;
    return counts;
}

std::string ServiceDetailsViewController::getWhatYouWillPrintIcon() const {
    // A kind is named only when its counter equals the total. Two documents and one PDF make 2 and
    // 1 against 3, so the mixed icon is used. An empty list has 0 equal to 0 at the first test and
    // gets the document icon.
    const auto c = countSelection();
    if (c.documents == c.total) return "files_ico_doc_64_";
    if (c.images == c.total) return "files_ico_image_64_";
    if (c.spreadsheets == c.total) return "files_ico_xls_64_";
    if (c.presentations == c.total) return "files_ico_ppt_64_";
    if (c.pdfs == c.total) return "files_ico_pdf_64_";
    return "files_ico_all_";
}

std::string ServiceDetailsViewController::getWhatYouWillPrintText() const {
    using platform::localizedString;
    // A lone file is shown by its own name whatever its type. Several files get a word for their
    // kind, where PDFs share the word for documents although their icon differs.
    if (printContent_.size() == 1 && printContent_.front()->printableContent)
        return printContent_.front()->printableContent->fileName();
    const auto c = countSelection();
    if (c.documents == c.total) return localizedString("Documents");
    if (c.images == c.total) return localizedString("Images");
    if (c.spreadsheets == c.total) return localizedString("Spreadsheets");
    if (c.presentations == c.total) return localizedString("Presentations");
    if (c.pdfs == c.total) return localizedString("Documents");
    return localizedString("hint21");
}

// Judges the selection in a fixed order: whether the service is available, the number of files,
// their size, then the supported types. The first check that fails gives the message, so a file
// that breaks two rules is reported for the earlier one.
ServiceDetailsViewController::Classification ServiceDetailsViewController::classify(
    const Counts& counts) const {
    Classification out;
    out.printEnabled = counts.selected >= 1;
    const auto directory = screenDirectory();
    const auto capabilities = directory ? directory->Capabilities() : nullptr;
    // A missing directory, capability record or value becomes 0, and the checks below take 0 as no
    // limit.
    const std::int64_t maxFiles = capabilities ? capabilities->jobMaximumFiles().value_or(0) : 0;
    const std::int64_t quota = capabilities ? capabilities->jobQuota().value_or(0) : 0;
    // Sets everything a refusal needs in one place: level 0, the error picture, Print disabled and
    // the two texts. It overrides the value derived from the selected count.
    auto fail = [&](std::string title, std::string detail) {
        out.level = 0;
        out.rowImage = "status_error_";
        out.printEnabled = false;
        out.title = std::move(title);
        out.detail = std::move(detail);
        return out;
    };
    if (currentService_) {
        const auto status = currentService_->Status();
        // A missing status says nothing against the service; a secure queue
        // takes jobs while its printer is away.
        if (status && !equalsIgnoringCase(*status, "online") && !currentService_->Secure()) {
            // The wording depends on the directory: an enterprise one speaks of a printer, any
            // other of a location. Without a directory the type is passed on as missing.
            const bool enterprise =
                PPLConfigurationConstants::DirectoryType(directory ? directory->Type() : std::nullopt) ==
                DirectoryTypeCode::ENTERPRISE;
            return enterprise ? fail(platform::localizedString("Printer not available"),
                                     platform::localizedString("notification56"))
                              : fail(platform::localizedString("Location not available"),
                                     platform::localizedString("notification55"));
        }
    }
    // The limit itself is allowed: with a maximum of 5, five selected files pass and six are
    // refused.
    if (maxFiles >= 1 && counts.selected > maxFiles)
        return fail(platform::localizedString("notification51"),
                    platform::formatString(platform::localizedString("notification52"), maxFiles));
    // The size is compared with its fraction, so against a quota of 10 a selection of exactly 10.0
    // passes and one of 10.1 is refused.
    if (quota >= 1 && counts.selectedMegabytes > static_cast<double>(quota))
        return fail(platform::localizedString("notification51"),
                    platform::formatString(platform::localizedString("notification87"), quota));
    // This test has to come before the one for no supported file. An empty list has 0 of 0
    // supported and leaves here without a message, with Print disabled only because nothing is
    // selected.
    if (counts.supported == counts.total) return out;
    if (counts.supported < 1)
        return fail(platform::localizedString("Selected files are not supported"),
                    platform::localizedString("notification49"));
    // A mix only warns, and Print stays as the selected count left it. With three files of which
    // two are supported, one selected file is enough to keep it enabled.
    out.level = 1;
    out.rowImage = "status_alert_";
    out.title = platform::localizedString("Some selected files are not supported");
    out.detail = platform::localizedString("notification47");
    return out;
}

// Builds the page by passing one vertical position through the builders. Each places its block at
// y and moves y past it, or returns with y untouched when its block is not shown, so no gap is
// left. The order matters beyond the looks: the security badge takes its position from the print
// button, and the file row enables or disables that button, so both must follow
// buildDistanceAndPrint().
void ServiceDetailsViewController::buildServiceDetails() {
    if (!isViewLoaded() || !serviceDetailsScrollView_) return;
    auto& page = *serviceDetailsScrollView_;
    // 1. From an empty page.
    const auto old = page.subviews();
    // The loop runs over a copy of the list, because each removal changes the page's own one.
    for (const auto& subview : old) subview->removeFromSuperview();
    // These pieces are built only under some conditions. Clearing them first makes a null pointer
    // mean that the piece is not on the page now, which buildHeader() and the last step here test.
    // The job options view is left out on purpose of this list, since buildJobOptions() uses it
    // again.
    nearbyLocationsView_.reset();
    moreButton_.reset();
    securityBadge_.reset();
    securityLabel_.reset();
    securityInfoButton_.reset();
    switchPrinterButton_.reset();
    statusLabel_.reset();
    supportLabel_.reset();
    favoriteImageView_.reset();
    favoriteTouchView_.reset();
    serviceDistanceLabel_.reset();
    page.setScrollsToTop(true);
    page.setShowsVerticalScrollIndicator(true);
    // Added before everything else so that the other pieces lie over it. It has no size yet,
    // because the height is known only after the last builder.
    whiteBackground_ = std::make_shared<platform::View>();
    whiteBackground_->setBackgroundColor(kPageClear);
    page.addSubview(whiteBackground_);

    double y = 10;
    buildHeader(y);
    buildDescription(y);
    buildDistanceAndPrint(y);
    createSwitchPrinterButton(y);
    buildSecurityBadge(y);
    buildJobOptions(y);
    // Counted afresh for each build and handed over, so the number shown and the verdict come from
    // the same tally.
    buildFileRow(y, countSelection());
    buildNearby(y);
    buildMoreRow(y);
    buildPartnerImage(y);

    // 15. Finish.
    page.setContentSize({320, y});
    whiteBackground_->setFrame(Rect::make(0, 0, 320, y));
    // A new activity view is made with every build. Its spinner may be missing; where there is
    // one, only its vertical position changes.
    activityViewFavorite_ =
        std::make_shared<CustomActivityView>(platform::localizedString("notification5"), "");
    if (auto spinner = activityViewFavorite_->activityView()) {
        auto frame = spinner->frame();
        frame.origin.y = 50;
        spinner->setFrame(frame);
    }
    // The nearby view is a new object after a rebuild, while isNearbyExpanded_ outlives it.
    // Expanding it again restores what the user had open, and it comes last, after the page has
    // its content size.
    if (isNearbyExpanded_ && nearbyLocationsView_) nearbyLocationsView_->expand();
}

void ServiceDetailsViewController::buildHeader(double& y) {
    auto& page = *serviceDetailsScrollView_;
    const auto column = pageColumn(*view());
    const double pageWidth = view()->bounds().width();
    auto container = std::make_shared<platform::View>(Rect::make(column.left, 10, column.width, 52));
    container->setAutoresizingMask(kKeptCentred);
    auto base = pageImage(Rect::make(0, 0, 48, 48), "Base_Icon_service_");
    serviceIconImageView_ = std::make_shared<platform::ImageView>(Rect::make(0, 0, 48, 48));
    base->addSubview(serviceIconImageView_);
    container->addSubview(base);
    // On a phone the name stops where the star begins: in a view 320 wide the label runs from 10 +
    // 58 = 68 to 280, and the star starts at 320 - 40 = 280. A tablet has its star outside the
    // column, so the label takes all the width left.
    serviceNameLabel_ = InterfaceHelper::pageLabel(
        Rect::make(58, 0, column.tablet ? column.width - 58 : 212, 52), 17, true, kPageText);
    serviceNameLabel_->setNumberOfLines(2);
    container->addSubview(serviceNameLabel_);

    // The star needs a service and is not offered on a page that shows the button for changing the
    // printer. The service is fetched again first, so the star is drawn from its present state.
    if (currentService_ && !showSwitchPrinterButton_) {
        refetchService();
        const Rect star = Rect::make(column.tablet ? pageWidth - 80 : pageWidth - 40, 0, 32, 55);
        favoriteImageView_ = pageImage(star, currentService_->Favorite() ? "fav_ok_" : "fav_no_");
        favoriteImageView_->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin);
        // The star is two views in the same frame: a picture showing the state and a clear button
        // taking the taps. They have to move together, so both get the same resizing mask.
        favoriteTouchView_ = std::make_shared<platform::Button>(star);
        favoriteTouchView_->setBackgroundColor(kPageClear);
        favoriteTouchView_->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin);
        favoriteTouchView_->setAccessibilityLabel(platform::localizedString("Favorite"));
        favoriteTouchView_->addAction(platform::ControlEventTouchUpInside,
                                      [this](platform::Control&) { favoritesClicked(); });
    }
    // A service takes precedence over a directory. Where no icon is found the image view stays
    // empty and the base picture behind it is what shows.
    if (currentService_) {
        serviceNameLabel_->setText(currentService_->Name().value_or(""));
        if (auto icon = InterfaceHelper::getServiceIconDirectorySmallIcon(
                currentService_, getDirectoryFromService(currentService_), false))
            serviceIconImageView_->setImage(platform::ResizableImage::fromImage(icon));
    } else if (currentDirectory_) {
        refetchDirectory();
        serviceNameLabel_->setText(currentDirectory_->Name().value_or(""));
        if (auto icon = directoryImage(kDirectoryIconImage, currentDirectory_))
            serviceIconImageView_->setImage(platform::ResizableImage::fromImage(icon));
    }
    page.addSubview(container);
    // The picture goes in before the button, so the button lies on top and receives the touch.
    if (favoriteImageView_) {
        page.addSubview(favoriteImageView_);
        page.addSubview(favoriteTouchView_);
    }
    // The label is 52 high, so from the starting 10 the position moves to 72. The container stands
    // at a fixed 10, which matches only while the header is the first block.
    y = std::floor(y + serviceNameLabel_->frame().height() + 10);
}

void ServiceDetailsViewController::buildDescription(double& y) {
    const auto column = pageColumn(*view());
    // The label starts with no height, because the height depends on the text chosen below.
    descriptionLabel_ =
        InterfaceHelper::pageLabel(Rect::make(column.left, y, column.width, 0), 13, false, kPageGray);
    descriptionLabel_->setNumberOfLines(0);
    descriptionLabel_->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
    const auto directory = screenDirectory();
    // The Wi-Fi case is tested first, so such a service shows the fixed text and not its own
    // display text. Without a service a general hint is shown.
    if (currentService_ && directory && directory->isWIFI()) {
        descriptionLabel_->setText(platform::localizedString("Wi-Fi Printer"));
    } else if (currentService_) {
        descriptionLabel_->setText(currentService_->Display().value_or(""));
    } else {
        descriptionLabel_->setText(platform::localizedString("hint99"));
    }
    auto frame = descriptionLabel_->frame();
    // Measured with the width, font size and weight the label was made with. Changing one of them
    // in only one place would cut the text or leave a gap under it.
    frame.size.height = textHeight(descriptionLabel_->text(), column.width, 13, false);
    descriptionLabel_->setFrame(frame);
    serviceDetailsScrollView_->addSubview(descriptionLabel_);
    y = std::floor(y + frame.height() + 10);
}

void ServiceDetailsViewController::buildDistanceAndPrint(double& y) {
    const auto column = pageColumn(*view());
    const double pageWidth = view()->bounds().width();
    const auto directory = screenDirectory();
    const double distance = currentService_ ? currentService_->GeoDistance().value_or(0) : 0;
    // A missing distance was turned into 0 and hides the label, as do a value that is not finite,
    // a Wi-Fi directory and a location permission not given.
    const bool showDistance = currentService_ && std::isfinite(distance) && distance > 0 &&
                              !(directory && directory->isWIFI()) && AppAdditions::isLocationUseAllowed();
    // The distance rides on the button just above its top edge; the room
    // for it is made before the button is placed.
    if (showDistance) y = std::floor(y - 3 + 10 + 7);
    printButton_ = std::make_shared<platform::Button>(Rect::make(column.left, y, column.width, 46));
    printButton_->setAutoresizingMask(kKeptCentred);
    printButton_->setTitleForState(platform::localizedString("Print"), platform::ControlStateNormal);
    printButton_->titleLabel().setFontSize(19);
    printButton_->titleLabel().setBold(true);
    InterfaceHelper::configureBlueButton(*printButton_);
    printButton_->addAction(platform::ControlEventTouchUpInside, [this](platform::Control&) { print(); });
    if (showDistance) {
        // Picture and label lie above the button's own bounds, so clipping would hide them.
        printButton_->setClipsToBounds(false);
        printButton_->addSubview(pageImage(Rect::make(0, -14, 12, 12), "distance_ico_"));
        serviceDistanceLabel_ = InterfaceHelper::pageLabel(Rect::make(12, -13, pageWidth - 40, 10), 10, true,
                                                           Color::fromRgb(28, 117, 188));
        serviceDistanceLabel_->setText(NumberHelper::stringWithDistance(distance));
        printButton_->addSubview(serviceDistanceLabel_);
    }
    serviceDetailsScrollView_->addSubview(printButton_);
    // The button's height of 46 and a gap of 15 move the position by 61, the same step as for the
    // button that changes the printer.
    y = std::floor(y + 46 + 15);
}

void ServiceDetailsViewController::createSwitchPrinterButton(double& y) {
    if (!showSwitchPrinterButton_) return;
    const auto column = pageColumn(*view());
    switchPrinterButton_ = std::make_shared<platform::Button>(Rect::make(column.left, y, column.width, 46));
    switchPrinterButton_->setAutoresizingMask(kKeptCentred);
    InterfaceHelper::configureGrayButton(*switchPrinterButton_);
    switchPrinterButton_->setAccessibilityLabel(platform::localizedString("Change Printer"));
    switchPrinterButton_->addAction(platform::ControlEventTouchUpInside,
                                    [this](platform::Control&) { switchPrinterClick(); });
    auto label =
        InterfaceHelper::pageLabel(Rect::make(0, 0, 200, 46), 17, true, Color::fromRgb(255, 255, 255));
    label->setText(platform::localizedString("Change Printer"));
    // The width is that of the text rounded up, at most 200, so that icon and text can be centred
    // as one group.
    const double textWidth =
        std::min(200.0, std::ceil(platform::TextMeasure::sizeOfText(label->text(), 17, 200, 1, true).width));
    auto icon = platform::ResizableImage::named("icon_change_printer");
    const double iconWidth = icon.size().width;
    // Half the icon's width is added so that the pair and not the text alone looks centred. With a
    // column of 300, a text of 120 and an icon of 20 the label starts at 90 + 10 = 100, and the
    // icon stands from 70 to 90, ten points before it.
    const double labelX = std::floor((column.width - textWidth) / 2 + iconWidth / 2);
    label->setFrame(Rect::make(labelX, 0, textWidth, 46));
    auto image = std::make_shared<platform::ImageView>(Rect::make(labelX - 10 - iconWidth, 0, iconWidth, 46));
    image->setImage(icon);
    image->setContentMode(platform::ContentMode::Center);
    switchPrinterButton_->addSubview(label);
    switchPrinterButton_->addSubview(image);
    serviceDetailsScrollView_->addSubview(switchPrinterButton_);
    y = std::floor(y + 46 + 15);
}

void ServiceDetailsViewController::buildSecurityBadge(double& y) {
    // An unknown security level shows no badge at all, which is different from a warning.
    if (!isEnterpriseScreen() || !securityLevel_) return;
    // Only this one level gets the green text and the trust picture. Any other known level is
    // shown as a warning, also one added later.
    const bool trusted =
        *securityLevel_ == static_cast<std::int64_t>(ConnectionSecurityLevel::TrustedBySystem);
    // The row is aligned to the print button's frame, so that button must already be placed in
    // this build.
    const auto printFrame = printButton_->frame();
    securityBadge_ = pageImage(Rect::make(printFrame.minX(), y, 32, 32),
                               trusted ? "icon_trust_small" : "icon_warning_small");
    securityBadge_->setAutoresizingMask(kKeptCentred);
    securityInfoButton_ =
        std::make_shared<platform::Button>(Rect::make(printFrame.maxX() - 34, y - 5, 42, 42));
    securityInfoButton_->setAutoresizingMask(kKeptCentred);
    securityInfoButton_->setImageForState(platform::ResizableImage::named("JobDetails__ServiceInfo2_N_"),
                                          platform::ControlStateNormal);
    securityInfoButton_->setImageForState(platform::ResizableImage::named("JobDetails__ServiceInfo2_P_"),
                                          platform::ControlStateSelected);
    securityInfoButton_->setAccessibilityLabel(platform::localizedString("Security details"));
    securityInfoButton_->addAction(platform::ControlEventTouchUpInside,
                                   [this](platform::Control&) { buttonInfoDetailsClicked(); });
    const std::string text = platform::localizedString(trusted ? "notification79" : "notification72");
    // The text may take the room up to 50 points before the info button,
    // less the badge's 35.
    const double maxWidth = securityInfoButton_->frame().minX() - 50 - 35;
    const double width =
        std::ceil(std::min(maxWidth, platform::TextMeasure::sizeOfText(text, 13, maxWidth, 2, true).width));
    securityLabel_ =
        InterfaceHelper::pageLabel(Rect::make(printFrame.minX() + 35, y, width, 32), 13, true,
                                   trusted ? Color::fromRgb(0, 132, 36) : Color::fromRgb(247, 147, 30));
    securityLabel_->setTag(kSecurityLabelTag);
    securityLabel_->setNumberOfLines(2);
    securityLabel_->setText(text);
    securityLabel_->setClipsToBounds(false);
    securityLabel_->setAutoresizingMask(kKeptCentred);
    serviceDetailsScrollView_->addSubview(securityBadge_);
    serviceDetailsScrollView_->addSubview(securityLabel_);
    serviceDetailsScrollView_->addSubview(securityInfoButton_);
    y = std::floor(y + 32 + 15);
}

void ServiceDetailsViewController::buildJobOptions(double& y) {
    if (!isEnterpriseScreen()) return;
    const auto column = pageColumn(*view());
    // Loaded once and kept over rebuilds: the page takes it off with all other views, and it is
    // configured and added again below. If it cannot be loaded, the block is left out and y does
    // not move.
    if (!jobSetupView_) jobSetupView_ = JobSetupView::viewFromNib();
    if (!jobSetupView_) return;
    const auto directory = screenDirectory();
    jobSetupView_->setDirectoryId(directory ? directory->DirectoryId().value_or("") : "");
    // Without a service the device values are passed as missing, which also replaces those of an
    // earlier build.
    jobSetupView_->setDeviceDuplex(currentService_ ? currentService_->deviceDuplex() : std::nullopt);
    jobSetupView_->setDeviceColor(currentService_ ? currentService_->DeviceColor() : std::nullopt);
    jobSetupView_->setDeviceMediaSize(currentService_ ? currentService_->deviceMediaSize() : std::nullopt);
    // Being a set, it holds each extension once. The part after the last dot is taken with its
    // case kept: "report.final.PDF" gives "PDF", while "notes" and "notes." both give an empty
    // entry. Files without content add nothing.
    std::set<std::string> extensions;
    for (const auto& selection : printContent_) {
        if (!selection->printableContent) continue;
        const auto& name = selection->printableContent->fileName();
        const auto dot = name.rfind('.');
        extensions.insert(dot == std::string::npos ? std::string() : name.substr(dot + 1));
    }
    jobSetupView_->setSelectedContentExtensions(std::move(extensions));
    jobSetupView_->setServiceBitmask(currentService_ ? currentService_->Settings() : std::nullopt);
    // A tablet stretches the view to the column's 444 points. A phone keeps the view's own width,
    // centred on the page.
    const double width = column.tablet ? 444 : jobSetupView_->frame().width();
    jobSetupView_->setFrame(Rect::make(column.centre - width / 2, y, width, jobSetupView_->frame().height()));
    jobSetupView_->setAutoresizingMask(kKeptCentred);
    serviceDetailsScrollView_->addSubview(jobSetupView_);
    // The call answers whether there is something to show, and the position moves only then. The
    // height is read after the call, not before it.
    const bool shown = jobSetupView_->setControlsVisible(currentService_ && currentService_->Secure());
    if (shown) y = std::floor(y + jobSetupView_->frame().height() + 15);
}

// Builds the row in two passes. All pieces are first placed for a row without a message; then the
// verdict decides on the status texts, and the frames that depend on the height are set once more.
void ServiceDetailsViewController::buildFileRow(double& y, const Counts& counts) {
    const auto column = pageColumn(*view());
    const double rowX = column.tablet ? column.centre - 222 : 10;
    const double rowWidth = column.tablet ? 444 : 300;
    whatYouWillPrintButton_ = std::make_shared<platform::Button>(Rect::make(rowX, y, rowWidth, 66));
    auto& row = *whatYouWillPrintButton_;
    row.setClipsToBounds(false);
    row.setAutoresizingMask(kKeptCentred);
    // Pressing or dragging back in highlights the row, and leaving, releasing outside or a cancel
    // undoes it. The tap itself is a separate action.
    row.addAction(platform::ControlEventTouchDown | platform::ControlEventTouchDragEnter,
                  [this](platform::Control&) { whatYouWillPrintHighlight(); });
    row.addAction(platform::ControlEventTouchDragExit | platform::ControlEventTouchUpOutside |
                      platform::ControlEventTouchCancel,
                  [this](platform::Control&) { whatYouWillPrintNormal(); });
    row.addAction(platform::ControlEventTouchUpInside, [this](platform::Control&) { whatYouWillPrint(); });

    topBorder_ = cardPiece(Rect::make(0, 0, rowWidth, 35), "JobDetails__Top_");
    middleBorder_ = cardPiece(Rect::make(0, 35, rowWidth, 35), "JobDetails__Middle_");
    bottomBorder_ = cardPiece(Rect::make(0, 35, rowWidth, 35), "JobDetails__Bottom_");
    row.addSubview(topBorder_);
    row.addSubview(middleBorder_);
    row.addSubview(bottomBorder_);
    // Shows the kind of file for now; the verdict below may replace it with its error or alert
    // picture.
    whatYouWillPrintIconImageView_ = pageImage(Rect::make(10, 21, 24, 24), getWhatYouWillPrintIcon());
    whatYouWillPrintIconImageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
    row.addSubview(whatYouWillPrintIconImageView_);
    whatYouWillPrintLabel_ =
        InterfaceHelper::pageLabel(Rect::make(42, 0, rowWidth - 80, 66), 17, true, kPageText);
    whatYouWillPrintLabel_->setText(getWhatYouWillPrintText());
    row.setAccessibilityLabel(whatYouWillPrintLabel_->text());
    // A long file name is made smaller instead of wrapping, down to 0.7 of the size: 17 x 0.7 =
    // 11.9 points.
    whatYouWillPrintLabel_->setAdjustsFontSizeToFitWidth(true);
    whatYouWillPrintLabel_->setMinimumScaleFactor(0.7);
    row.addSubview(whatYouWillPrintLabel_);
    whatYouWillPrintNumberLabel_ =
        InterfaceHelper::pageLabel(Rect::make(rowWidth - 100, 23, 72, 20), 14, false, kPageBlue);
    whatYouWillPrintNumberLabel_->setTextAlignment(platform::TextAlignment::Right);
    const auto directory = screenDirectory();
    const auto capabilities = directory ? directory->Capabilities() : nullptr;
    // The limit is shown only when it can be exceeded. With a limit of 5, three selected files
    // read "3/5" if eight are supported, but just "3" if five are. No limit counts as 0 and gives
    // the plain number.
    const std::int64_t maxFiles = capabilities ? capabilities->jobMaximumFiles().value_or(0) : 0;
    whatYouWillPrintNumberLabel_->setText(maxFiles >= 1 && counts.supported > maxFiles
                                              ? platform::formatString("%d/%d", counts.selected, maxFiles)
                                              : platform::formatString("%d", counts.selected));
    row.addSubview(whatYouWillPrintNumberLabel_);
    whatYouWillPrintArrowImageView_ = pageImage(Rect::make(rowWidth - 23, 28, 14, 13), "lista_seta_N_");
    row.addSubview(whatYouWillPrintArrowImageView_);

    // 10. What the service makes of the selection.
    const auto verdict = classify(counts);
    // Kept in a member as well, because the layout below depends on it. The verdict comes before
    // the layout, as its texts decide how high the row is.
    supportLevel_ = verdict.level;
    if (verdict.rowImage) whatYouWillPrintIconImageView_->setImageNamed(*verdict.rowImage);
    // The only place in this build that turns the button on or off. It was created anew above, so
    // nothing of an earlier verdict is left on it.
    printButton_->setEnabled(verdict.printEnabled);

    // 11. The row grows with the status lines.
    double contentHeight = 65;
    // Without a message the content height stays 65. The top piece covers 0 to 35 and the bottom
    // one 35 to 70, so they meet and the middle piece is not needed.
    if (supportLevel_ == 2) {
        middleBorder_->setHidden(true);
    } else {
        const double textWidth = rowWidth - 110;
        // Both texts are measured before their labels exist, because the second label stands below
        // the first and the row's height includes both.
        const double titleHeight = textHeight(verdict.title, textWidth, 13, true);
        const double detailHeight = textHeight(verdict.detail, textWidth, 13, false);
        statusLabelColor_ = supportLevel_ == 1 ? Color::fromRgb(233, 97, 36) : Color::fromRgb(153, 27, 30);
        statusLabel_ = InterfaceHelper::pageLabel(Rect::make(45, 55, textWidth, titleHeight), 13, true,
                                                  statusLabelColor_);
        statusLabel_->setNumberOfLines(0);
        statusLabel_->setText(verdict.title);
        supportLabel_ = InterfaceHelper::pageLabel(Rect::make(45, titleHeight + 60, textWidth, detailHeight),
                                                   13, false, kPageGray);
        supportLabel_->setNumberOfLines(0);
        supportLabel_->setText(verdict.detail);
        row.addSubview(statusLabel_);
        row.addSubview(supportLabel_);
        // With a title 16 high and a detail text of 32, the title runs from 55 to 71 and the
        // detail from 76 to 108. The content height is 118, which leaves 10 points below the text,
        // and the middle piece becomes 118 - 35 = 83 high.
        contentHeight = titleHeight + detailHeight + 70;
        middleBorder_->setFrame(Rect::make(0, 35, rowWidth, contentHeight - 35));
    }
    bottomBorder_->setFrame(Rect::make(0, contentHeight - 30, rowWidth, 35));
    // Arrow and number are centred again on the final height. At 65 their tops are floor(27.5) =
    // 27 and floor(23.5) = 23; at 118 they are 54 and 50.
    whatYouWillPrintArrowImageView_->setFrame(
        Rect::make(rowWidth - 23, std::floor(contentHeight / 2 - 5), 14, 13));
    whatYouWillPrintNumberLabel_->setFrame(
        Rect::make(rowWidth - 100, std::floor(contentHeight / 2 - 9), 72, 20));
    row.setFrame(Rect::make(rowX, y, rowWidth, contentHeight + 5));
    serviceDetailsScrollView_->addSubview(whatYouWillPrintButton_);
    // The row is 5 points higher than its content and is followed by a gap of 15, so a row without
    // a message moves the position by 85.
    y = std::floor(y + contentHeight + 5 + 15);
}

void ServiceDetailsViewController::buildNearby(double& y) {
    // Suggestions depend on the user's location, so the permission is asked about at each build
    // and the block goes away once it is withdrawn.
    if (suggestionServices_.empty() || !AppAdditions::isLocationUseAllowed()) return;
    nearbyLocationsView_ = NearbyLocations::viewFromNib();
    if (!nearbyLocationsView_) return;
    serviceDetailsScrollView_->addSubview(nearbyLocationsView_);
    nearbyLocationsView_->setLocationsShown(1);
    nearbyLocationsView_->setShowConfirmationHomeButton(true);
    // Passed as a weak pointer, because this screen owns the view and a strong one would form a
    // cycle.
    nearbyLocationsView_->setDelegate(weakSelf<NearbyLocationsResizeDelegate>());
    nearbyLocationsView_->setServices(suggestionServices_);
    // Everything above has to be set before this call, which lays the view out from y. The
    // position it returns is where the next block starts.
    y = std::floor(nearbyLocationsView_->createUI(y, view()->bounds().size));
}

void ServiceDetailsViewController::buildMoreRow(double& y) {
    if (!currentService_ || !showMoreAboutThisWithService(currentService_)) return;
    const auto column = pageColumn(*view());
    const double rowX = column.tablet ? column.centre - 222 : 10;
    const double rowWidth = column.tablet ? 444 : 300;
    moreButton_ = std::make_shared<platform::Button>(Rect::make(rowX, y, rowWidth, 66));
    moreButton_->setAutoresizingMask(kKeptCentred);
    moreButton_->setBackgroundImageForState(platform::ResizableImage::named("ServiceDetails_BTN_more_N_"),
                                            platform::ControlStateNormal);
    moreButton_->setBackgroundImageForState(platform::ResizableImage::named("ServiceDetails_BTN_more_H_"),
                                            platform::ControlStateHighlighted);
    moreButton_->addAction(platform::ControlEventTouchDown | platform::ControlEventTouchDragEnter,
                           [this](platform::Control&) { moreAboutThisHighlight(); });
    moreButton_->addAction(platform::ControlEventTouchDragExit | platform::ControlEventTouchUpOutside |
                               platform::ControlEventTouchCancel,
                           [this](platform::Control&) { moreAboutThisNormal(); });
    moreButton_->addAction(platform::ControlEventTouchUpInside,
                           [this](platform::Control&) { moreAboutThis(); });
    moreLabel_ = InterfaceHelper::pageLabel(Rect::make(10, 0, rowWidth - 20, 66), 17, true, kPageBlue);
    moreLabel_->setText(platform::localizedString("More information"));
    moreButton_->setAccessibilityLabel(moreLabel_->text());
    moreArrowImageView_ = pageImage(Rect::make(rowWidth - 23, 26, 13, 13), "lista_seta_N_");
    moreButton_->addSubview(moreLabel_);
    moreButton_->addSubview(moreArrowImageView_);
    serviceDetailsScrollView_->addSubview(moreButton_);
    // The gap here is 5 points, not the 15 of the blocks above.
    y = std::floor(y + 66 + 5);
}

void ServiceDetailsViewController::buildPartnerImage(double& y) {
    const auto column = pageColumn(*view());
    partnerImageView_ = std::make_shared<platform::ImageView>(Rect::make(column.centre - 100, y, 200, 90));
    partnerImageView_->setAutoresizingMask(kKeptCentred);
    partnerImageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
    // Without a picture the view stays empty but keeps its 90 points, so refreshImages() can fill
    // it later without moving anything on the page.
    if (auto image = directoryImage(kPartnerImage, screenDirectory()))
        partnerImageView_->setImage(platform::ResizableImage::fromImage(image));
    serviceDetailsScrollView_->addSubview(partnerImageView_);
    y = std::floor(y + 90 + 25);
}

// Replaces the pictures in the views of the last build and leaves the layout alone. It may run
// before the page was built, so both views are checked for null.
void ServiceDetailsViewController::refreshImages() {
    // What the provider answers now, also nothing: an image it no longer
    // has must not stay on screen.
    const auto asImage = [](const std::shared_ptr<platform::Image>& image) {
        // Null becomes an empty image that is set like any other, which is how an old picture is
        // removed.
        return image ? platform::ResizableImage::fromImage(image) : platform::ResizableImage();
    };
    if (partnerImageView_)
        partnerImageView_->setImage(asImage(directoryImage(kPartnerImage, screenDirectory())));
    if (!serviceIconImageView_) return;
    // Makes the same choice as buildHeader(), service before directory, so a refresh never swaps
    // one kind of icon for the other. With neither present, directoryImage() answers null and the
    // icon is emptied.
    serviceIconImageView_->setImage(
        asImage(currentService_ ? InterfaceHelper::getServiceIconDirectorySmallIcon(
                                      currentService_, getDirectoryFromService(currentService_), false)
                                : directoryImage(kDirectoryIconImage, currentDirectory_)));
}

}  // namespace lumora
