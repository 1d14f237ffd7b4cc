// The blocks of the job page below the status panel, top to bottom: the
// nearby locations, what is printed, the unsupported-files warning, call and
// directions, the address, more information and the directory's brand image.
// Each starts at the running position and answers the next one, a whole
// number; a missing relation gives the block's fallback, never a failure.
#include <algorithm>
#include <cmath>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Nearby/MoreAboutThis.h"
#include "App/Kit/Nearby/NearbyLocations.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "Jobs/Detail/JobDetailPageStyle.h"
#include "Jobs/Detail/JobHistoryDetailPage.h"
#include "Jobs/Detail/JobHistoryDetailViewController.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/UnicodeText.h"
#include "Services/DataModel/Capability.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Section.h"
#include "Services/DataModel/SectionTag.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/ServiceInfo.h"
#include "Services/Facade/ImageProvider.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Helpers/StringHelper.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {

using platform::Color;
using platform::Rect;

namespace {

// With both side margins flexible, a change of page width is shared between them, so a view laid
// out in the middle stays there at its own width.
constexpr std::uint32_t kBlocksKeptCentred =
    platform::ViewAutoresizingFlexibleLeftMargin | platform::ViewAutoresizingFlexibleRightMargin;
// The link buttons' pictures keep their rounded ends at any width.
constexpr double kLinkButtonCap = 10;
// The files row's name shrinks from 17 down to 13 points to fit.
constexpr double kFilesRowFont = 17;
// Used as a ratio to the full size: 13 / 17 lets the name shrink to about 0.76 of its font.
constexpr double kFilesRowSmallestFont = 13;

// The page's column: 444 points about the centre on a tablet, 300 from the
// left margin on a phone.
struct BlockColumn {
    bool tablet = false;
    // In the page's coordinates, not those of a row drawn inside the column.
    double left = 0;
    double width = 0;
};

// On a tablet page 768 points wide the column starts at 384 - 222 = 162 and ends at 606. On a
// phone the page's width plays no part: the column runs from 10 to 310.
BlockColumn blockColumn(double pageWidth) {
    const bool tablet = AppAdditions::isTablet();
    return tablet ? BlockColumn{true, pageWidth / 2 - 222, 444} : BlockColumn{false, 10, 300};
}

// A plain button in the page's manner: one touch at a time, a tap calling
// `tapped`.
std::shared_ptr<platform::Button> blockButton(Rect frame, std::function<void()> tapped) {
    auto button = std::make_shared<platform::Button>(frame);
    button->setExclusiveTouch(true);
    // The page's callbacks hold it by plain pointer, so the page has to live as long as its
    // buttons can be tapped.
    button->addAction(platform::ControlEventTouchUpInside,
                      [tapped = std::move(tapped)](platform::Control&) { tapped(); });
    return button;
}

// A row's pressed look follows the finger: on when it comes down or drags
// back in, off when it leaves, lifts outside or is cancelled.
void bindPressedLook(platform::Button& row, std::function<void()> pressed, std::function<void()> normal) {
    // A lift inside the row is bound to neither callback: that event is the tap itself, and the
    // pressed look stays on until the normal look is put back by another call.
    row.addAction(platform::ControlEventTouchDown | platform::ControlEventTouchDragEnter,
                  [pressed = std::move(pressed)](platform::Control&) { pressed(); });
    row.addAction(platform::ControlEventTouchUpOutside | platform::ControlEventTouchDragExit |
                      platform::ControlEventTouchCancel,
                  [normal = std::move(normal)](platform::Control&) { normal(); });
}

// The button swaps these two pictures by its own state. The labels and the arrow are separate
// subviews that know nothing of that state, which is why a row also needs bindPressedLook.
void setRowBackground(platform::Button& row) {
    row.setBackgroundImageForState(platform::ResizableImage::named("ServiceDetails_BTN_more_N_"),
                                   platform::ControlStateNormal);
    row.setBackgroundImageForState(platform::ResizableImage::named("ServiceDetails_BTN_more_H_"),
                                   platform::ControlStateHighlighted);
}

// The cap of 10 fixes the left and right ends and stretches what lies between them; the cap of 0
// leaves the height without a fixed part. One picture therefore serves both the half-width and the
// full-width button.
void setLinkButtonPictures(platform::Button& button, std::string_view normal, std::string_view pressed) {
    button.setBackgroundImageForState(
        platform::ResizableImage::named(normal).stretchableImage(kLinkButtonCap, 0),
        platform::ControlStateNormal);
    button.setBackgroundImageForState(
        platform::ResizableImage::named(pressed).stretchableImage(kLinkButtonCap, 0),
        platform::ControlStateHighlighted);
}

// Whether a piece of the directory's list names the extension, letter case
// included. A piece loses punctuation and blanks at its ends until neither
// is left, so that " .doc" after a comma names "doc" as plainly as "doc".
bool fileTypeListNames(const std::optional<std::string>& list, const std::string& extension) {
    // An absent list names nothing, which reads differently for the two callers' lists: no
    // exclusions exclude no file, while no supported types support none.
    if (!list) return false;
    for (auto piece : PrintableContent::fileTypeListPieces(*list)) {
        // One pass is not enough, because blanks can hide punctuation. For " .doc" the first pass
        // removes only the blank, the second removes the dot, and the third changes nothing and
        // ends the loop. An empty piece never enters it.
        for (std::string before; piece != before;) {
            before = piece;
            piece =
                StringHelper::stringByTrimmingWhiteSpaces(platform::UnicodeText::trimmingPunctuation(piece));
        }
        if (piece == extension) return true;
    }
    return false;
}

// Whether the directory takes a file of that name: not excluded, and among
// its supported types ("*" takes all). No capabilities take nothing.
bool directoryTakesFile(const Capability* capabilities, const std::string& fileName) {
    if (!capabilities) return false;
    const std::string extension = PrintableContent::fileNameExtension(fileName);
    // Exclusion is asked first so that it wins over the wildcard: with "*" supported and "exe"
    // excluded, a file with the extension "exe" is still refused.
    if (fileTypeListNames(capabilities->ExcludeFileTypesBeforeSubmit(), extension)) return false;
    const auto supported = capabilities->FileTypesSupported();
    // The wildcard counts only as the whole text. A "*" listed beside other types goes through the
    // piece comparison like any other entry.
    if (supported && *supported == "*") return true;
    return fileTypeListNames(supported, extension);
}

// The service's address lines in their XML order, joined with ", ". A line
// without text adds nothing.
std::string serviceAddress(const std::shared_ptr<Service>& service) {
    // Every missing step on the way (service, ADDRESS section, tag text) ends in less or no text,
    // and drawAddress takes an empty result as the sign to try its fallbacks.
    if (!service) return {};
    const auto section = JobHistoryDetailViewController::getSectionSections("ADDRESS", service->Sections());
    if (!section) return {};
    auto tags = section->SectionTags();
    // Null tags have to go before the sort, whose comparison dereferences both sides. The list is
    // a local copy, so neither step changes the section's own order.
    tags.erase(std::remove(tags.begin(), tags.end(), nullptr), tags.end());
    // Stable, so that tags with the same XmlOrder keep the order in which the section gave them.
    std::stable_sort(tags.begin(), tags.end(),
                     [](const auto& a, const auto& b) { return a->XmlOrder() < b->XmlOrder(); });
    std::string text;
    for (const auto& tag : tags) {
        const auto line = tag->Text();
        if (!line) continue;
        // The separator goes in front of a line and only after earlier text, so skipped lines
        // leave no stray comma: "1 Main St", no text, "Springfield" gives "1 Main St,
        // Springfield".
        if (!text.empty()) text += ", ";
        text += *line;
    }
    return text;
}

}  // namespace

// Holding a panel is not enough: it must sit directly in the current scroll view. A panel that was
// taken off, or that belongs to another scroll view, does not count.
bool JobHistoryDetailPage::isNearbyPanelOnPage() const {
    return nearbyLocationsView_ && jobDetailsScrollView_ &&
           nearbyLocationsView_->superview() == jobDetailsScrollView_.get();
}

// Does nothing without a panel or a job, so it may be called whether or not the page has drawn a
// nearby block.
void JobHistoryDetailPage::giveSuggestionsToNearbyPanel() {
    if (!nearbyLocationsView_ || !job()) return;
    // The job is an object of the main data context, read on the main
    // thread under the merge lock: the copy is taken before the panel makes
    // its own copies of each location.
    const auto suggestions = job()->SuggestedServices();
    nearbyLocationsView_->setServices(suggestions);
}

double JobHistoryDetailPage::drawNearbyPanel(double y) {
    // Without a job, a suggestion or permission to use the location, the block takes no room and
    // the next one starts at the same y. The panel member is left as it was, so
    // isNearbyPanelOnPage is the test for a panel in place.
    if (!job() || job()->SuggestedServices().empty() || !AppAdditions::isLocationUseAllowed()) return y;
    auto panel = NearbyLocations::viewFromNib();
    if (!panel) return y;
    nearbyLocationsView_ = std::move(panel);
    jobDetailsScrollView_->addSubview(nearbyLocationsView_);
    nearbyLocationsView_->setShowConfirmationHomeButton(false);
    nearbyLocationsView_->setLocationsShown(1);
    // The delegate is a weak reference to the screen, so the panel does not keep the screen alive.
    nearbyLocationsView_->setDelegate(screen_.weakSelf<NearbyLocationsResizeDelegate>());
    // The panel gets its services and its settings before createUI, which lays it out from y and
    // answers where the next block starts.
    giveSuggestionsToNearbyPanel();
    return std::floor(nearbyLocationsView_->createUI(y, screen_.view()->bounds().size));
}

// The parts are placed from the row's right edge, so the same code serves both widths. In a 300
// point row the count ends at 267 and the arrow runs from 277 to 290; in a 444 point row these are
// 411 and 421 to 434.
double JobHistoryDetailPage::drawFilesRow(double y) {
    const auto column = blockColumn(screen_.view()->bounds().width());
    whatYouWillPrintButton_ =
        blockButton(Rect::make(column.left, y, column.width, 66), [this] { screen_.whatYouWillPrint(); });
    auto& row = *whatYouWillPrintButton_;
    setRowBackground(row);
    bindPressedLook(
        row, [this] { whatYouWillPrintHighlight(); }, [this] { whatYouWillPrintNormal(); });
    const double width = row.frame().width();

    auto icon = std::make_shared<platform::ImageView>(Rect::make(10, 21, 24, 24));
    icon->setImageNamed(screen_.getWhatYouWillPrintIcon());
    icon->setContentMode(platform::ContentMode::ScaleAspectFit);
    row.addSubview(icon);

    whatYouWillPrintLabel_ = InterfaceHelper::pageLabel(Rect::make(42, 0, width - 80, 66), kFilesRowFont,
                                                        true, jobpage::kDarkText);
    whatYouWillPrintLabel_->setText(screen_.getWhatYouWillPrintText());
    whatYouWillPrintLabel_->setAdjustsFontSizeToFitWidth(true);
    // Works together with the fit-to-width setting above it, which shrinks the text; this sets how
    // far it may go.
    whatYouWillPrintLabel_->setMinimumScaleFactor(kFilesRowSmallestFont / kFilesRowFont);
    row.addSubview(whatYouWillPrintLabel_);
    // The button has no title, as its text sits in a subview, so the name is given to
    // accessibility explicitly.
    row.setAccessibilityLabel(whatYouWillPrintLabel_->text());

    // Without a job the row is still drawn and shows 0.
    const int files = job() ? static_cast<int>(job()->Files().size()) : 0;
    whatYouWillPrintNumberLabel_ =
        InterfaceHelper::pageLabel(Rect::make(width - 75, 0, 42, 66), 17, false, jobpage::kLinkBlue);
    whatYouWillPrintNumberLabel_->setTextAlignment(platform::TextAlignment::Right);
    whatYouWillPrintNumberLabel_->setText(platform::formatString("%d", files));
    row.addSubview(whatYouWillPrintNumberLabel_);

    whatYouWillPrintArrowImageView_ =
        std::make_shared<platform::ImageView>(Rect::make(width - 23, 26, 13, 13));
    whatYouWillPrintArrowImageView_->setImageNamed("lista_seta_N_");
    row.addSubview(whatYouWillPrintArrowImageView_);

    jobDetailsScrollView_->addSubview(whatYouWillPrintButton_);
    // The row's 66 points and a gap of 15: a row at y = 100 puts the next block at 181.
    return std::floor(y + row.frame().height() + 15);
}

// Compares the number of files with the number the directory takes and draws only when they
// differ. A job without files counts 0 of 0 and so gets no warning.
double JobHistoryDetailPage::drawUnsupportedFilesWarning(double y) {
    if (!job()) return y;
    const auto directory = job()->Directory();
    // Without a directory, or one without capabilities, this is null and directoryTakesFile
    // refuses each file, so any file at all brings the warning up.
    const auto capabilities = directory ? directory->Capabilities() : nullptr;
    std::size_t files = 0;
    std::size_t supported = 0;
    for (const auto& file : job()->Files()) {
        ++files;
        // A null entry has already been counted as a file but can never count as supported, so it
        // alone is enough to show the warning.
        if (file && directoryTakesFile(capabilities.get(), file->Name().value_or(""))) ++supported;
    }
    if (supported == files) return y;

    const double x = AppAdditions::isTablet() ? 48 : 10;
    supportLabelTitle_ =
        InterfaceHelper::pageLabel(Rect::make(x, y, 302, 15), 13, true, jobpage::kWarningRed);
    supportLabelTitle_->setTextAlignment(platform::TextAlignment::Center);
    // With 2 of 3 files supported the title says "Some selected files are not supported"; with 0
    // of 3 it says "Selected files are not supported".
    supportLabelTitle_->setText(platform::localizedString(
        supported > 0 ? "Some selected files are not supported" : "Selected files are not supported"));
    const double detailTop = std::floor(y + supportLabelTitle_->frame().height() + 5);
    supportLabel_ =
        InterfaceHelper::pageLabel(Rect::make(x, detailTop, 302, 30), 13, false, jobpage::kGrey130);
    supportLabel_->setTextAlignment(platform::TextAlignment::Center);
    supportLabel_->setText(platform::localizedString("Some selected files are not supported"));
    jobDetailsScrollView_->addSubview(supportLabelTitle_);
    jobDetailsScrollView_->addSubview(supportLabel_);
    // Measured from the lower label: for y = 100 the title takes 15 points, the detail starts at
    // 120 and is 30 high, and the next block starts at 172.
    return std::floor(supportLabel_->frame().minY() + supportLabel_->frame().height() + 22);
}

// Creates both buttons every time, then lets the screen's links decide which are shown: both side
// by side in a row, one across the full width, or neither. The titles are set before the frames
// because the layout depends on which links were found.
double JobHistoryDetailPage::drawCallAndMap(double y) {
    const auto linkButton = [](std::function<void()> tapped) {
        // The frame stays empty here; the branches below give a button its place once it is known
        // whether it shares the row.
        auto button = blockButton(Rect{}, std::move(tapped));
        button->setBackgroundColor(jobpage::kClear);
        auto& title = button->titleLabel();
        title.setFontSize(13);
        title.setBold(true);
        title.setNumberOfLines(0);
        title.setTextAlignment(platform::TextAlignment::Center);
        return button;
    };
    callButton_ = linkButton([this] { screen_.call(); });
    mapButton_ = linkButton([this] { screen_.map(); });

    // The last telephone link with a number names the call button.
    for (const auto& link : screen_.linksArray()) {
        if (link.Type != "PHONE" || link.Data.value_or("").empty()) continue;
        // Title and number are overwritten together for each usable link, so the pair the button
        // ends with comes from the same link.
        callButton_->setTitleForState(link.Text.value_or(""), platform::ControlStateNormal);
        screen_.setCallNumber(*link.Data);
    }
    // Read back from the title, not from the number: a telephone link without text leaves the
    // title empty, and the call button is then not offered.
    const bool calls = !callButton_->titleForState(platform::ControlStateNormal).value_or("").empty();
    const bool maps = std::any_of(screen_.linksArray().begin(), screen_.linksArray().end(),
                                  [](const LinkLocal& link) { return link.Type == "MAP"; });
    if (maps)
        mapButton_->setTitleForState(platform::localizedString("Get directions"),
                                     platform::ControlStateNormal);

    const auto column = blockColumn(screen_.view()->bounds().width());
    // A phone's row is centred instead of starting at the column's left margin. At a width of 320
    // both give 10; at 375 the row starts at 37.5.
    const Rect rowFrame = Rect::make(column.tablet ? column.left : screen_.view()->bounds().width() / 2 - 150,
                                     y, column.width, 45);
    if (calls && maps) {
        // This view also tells moveBlocksBelowNearbyPanel that the buttons are inside a row. Their
        // frames are then relative to it, so they start at 0 and not at y.
        callAndMapRow_ = std::make_shared<platform::View>(rowFrame);
        const double half = column.width / 2;
        callButton_->setFrame(Rect::make(0, 0, half, 45));
        // One point is left between the halves: on a phone the call button covers 0 to 150 and the
        // map button starts at 151.
        mapButton_->setFrame(Rect::make(half + 1, 0, half, 45));
        setLinkButtonPictures(*callButton_, "ServiceDetails_BTN_Call_N__", "ServiceDetails_BTN_Call_P__");
        setLinkButtonPictures(*mapButton_, "ServiceDetails_BTN_Map_N__", "ServiceDetails_BTN_Map_P__");
        callAndMapRow_->addSubview(callButton_);
        callAndMapRow_->addSubview(mapButton_);
        jobDetailsScrollView_->addSubview(callAndMapRow_);
    } else if (calls || maps) {
        auto& shown = calls ? callButton_ : mapButton_;
        // The single button goes straight into the scroll view, so it takes the row's frame in
        // page coordinates.
        shown->setFrame(rowFrame);
        setLinkButtonPictures(*shown, "ServiceDetails_BTN_MP_N__", "ServiceDetails_BTN_MP_P__");
        jobDetailsScrollView_->addSubview(shown);
        (calls ? mapButton_ : callButton_)->setHidden(true);
    } else {
        // Neither button is added to the page in this case, yet both exist, so code that uses the
        // members still finds them.
        callButton_->setHidden(true);
        mapButton_->setHidden(true);
    }
    // 45 points of button and a gap of 9, so y = 100 gives 154. Without links the position is
    // passed on unchanged.
    return calls || maps ? std::floor(y + 54) : y;
}

// Picks the first text it finds: the service's address lines, then the Wi-Fi name for a Wi-Fi
// directory, then the display text of the job's service summary. A Wi-Fi directory ends the
// search, so the summary is not asked.
double JobHistoryDetailPage::drawAddress(double y) {
    const bool tablet = AppAdditions::isTablet();
    addressLabel_ = InterfaceHelper::pageLabel(
        tablet ? Rect::make(48, y, 444, 30) : Rect::make(10, y, 302, 30), 13, false, jobpage::kDarkText);
    // Zero means no limit on the number of lines, so a long address can wrap.
    addressLabel_->setNumberOfLines(0);
    addressLabel_->setTextAlignment(platform::TextAlignment::Center);
    std::string text = job() ? serviceAddress(job()->Service()) : std::string();
    if (text.empty() && job()) {
        const auto directory = job()->Directory();
        if (directory && directory->isWIFI()) {
            text = platform::localizedString("Wi-Fi Printer");
        } else if (const auto summary = job()->ServiceInfo()) {
            text = summary->Display().value_or("");
        }
    }
    addressLabel_->setText(text);
    jobDetailsScrollView_->addSubview(addressLabel_);
    // Without text the label keeps its frame and takes no room.
    if (text.empty()) return y;
    // The height is read only after this call, because the fitted label and not its initial 30
    // points decides where the next block starts.
    fitLabel(*addressLabel_);
    return std::floor(y + addressLabel_->frame().height() + 22);
}

// Unlike the files row, this block is left out altogether when MoreAboutThis has nothing to show
// for the job.
double JobHistoryDetailPage::drawMoreInformation(double y) {
    if (!MoreAboutThis::showMoreAboutThisWithJob(job())) return y;
    const auto column = blockColumn(screen_.view()->bounds().width());
    moreButton_ =
        blockButton(Rect::make(column.left, y, column.width, 66), [this] { screen_.moreAboutThis(); });
    auto& row = *moreButton_;
    row.setBackgroundColor(jobpage::kClear);
    setRowBackground(row);
    bindPressedLook(
        row, [this] { moreAboutThisHighlight(); }, [this] { moreAboutThisNormal(); });
    moreLabel_ = InterfaceHelper::pageLabel(Rect::make(20, 0, 282, 66), 17, true, jobpage::kLinkBlue);
    moreLabel_->setText(platform::localizedString("More information"));
    // As in the files row, the text is in a subview, so the button needs its accessibility name
    // set.
    row.setAccessibilityLabel(moreLabel_->text());
    moreArrowImageView_ =
        std::make_shared<platform::ImageView>(Rect::make(row.frame().width() - 23, 26, 13, 13));
    moreArrowImageView_->setImageNamed("lista_seta_N_");
    row.addSubview(moreLabel_);
    row.addSubview(moreArrowImageView_);
    jobDetailsScrollView_->addSubview(moreButton_);
    // 66 points of row and a gap of 5: y = 200 gives 271.
    return std::floor(y + row.frame().height() + 5);
}

// The view is added with or without a picture and keeps its 200 by 90 points, so the page's length
// does not change when the picture arrives.
double JobHistoryDetailPage::drawPartnerImage(double y) {
    partnerImageView_ = std::make_shared<platform::ImageView>(
        Rect::make(screen_.view()->bounds().width() / 2 - 100, y, 200, 90));
    partnerImageView_->setAutoresizingMask(kBlocksKeptCentred);
    partnerImageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
    if (job()) {
        const auto service = job()->Service();
        // The job's own directory is used only when there is no service. A service without a
        // directory gives no picture, even if the job has one.
        const auto directory = service ? service->Directory() : job()->Directory();
        // The provider answers its placeholder until the picture arrives;
        // the arrival builds the page again.
        if (auto image = directory ? appService().imageProvider().getImageDirectory(
                                         JobHistoryDetailViewController::kPartnerImage, directory)
                                   : nullptr)
            partnerImageView_->setImage(platform::ResizableImage::fromImage(image));
    }
    jobDetailsScrollView_->addSubview(partnerImageView_);
    // As the last block, it adds the foot room, so this answer is the lower end of the page's
    // content and not the start of another block.
    return std::floor(y + partnerImageView_->frame().height() +
                      JobHistoryDetailViewController::kPageFootRoom);
}

// Each part is checked on its own, so the call is harmless before the row has been drawn. The
// background is not touched, because the button changes it by state.
void JobHistoryDetailPage::whatYouWillPrintHighlight() {
    const auto white = platform::Color::fromRgb(255, 255, 255);
    if (whatYouWillPrintLabel_) whatYouWillPrintLabel_->setTextColor(white);
    if (whatYouWillPrintNumberLabel_) whatYouWillPrintNumberLabel_->setTextColor(white);
    if (whatYouWillPrintArrowImageView_) whatYouWillPrintArrowImageView_->setImageNamed("lista_seta_P_");
}

// Puts back the colours that drawFilesRow takes from jobpage. The values are written out here, so
// a change there has to be made here too, or the row would keep a different colour after its first
// press.
void JobHistoryDetailPage::whatYouWillPrintNormal() {
    if (whatYouWillPrintLabel_) whatYouWillPrintLabel_->setTextColor(platform::Color::fromRgb(60, 60, 60));
    if (whatYouWillPrintNumberLabel_)
        whatYouWillPrintNumberLabel_->setTextColor(platform::Color::fromRgb(41, 126, 157));
    if (whatYouWillPrintArrowImageView_) whatYouWillPrintArrowImageView_->setImageNamed("lista_seta_N_");
}

// The same for the more information row, which has no count; if the block was left out, nothing
// happens.
void JobHistoryDetailPage::moreAboutThisHighlight() {
    if (moreLabel_) moreLabel_->setTextColor(platform::Color::fromRgb(255, 255, 255));
    if (moreArrowImageView_) moreArrowImageView_->setImageNamed("lista_seta_P_");
}

// Must stay in step with the link colour and the arrow that drawMoreInformation starts with.
void JobHistoryDetailPage::moreAboutThisNormal() {
    if (moreLabel_) moreLabel_->setTextColor(platform::Color::fromRgb(41, 126, 157));
    if (moreArrowImageView_) moreArrowImageView_->setImageNamed("lista_seta_N_");
}

// Shifts the blocks already drawn instead of building the page again, then fits the scroll view's
// content and the white background to the new height within the same animation.
void JobHistoryDetailPage::moveBlocksBelowNearbyPanel(double change) {
    platform::View::animateWithDuration(JobHistoryDetailViewController::kResizeSeconds, [this, change] {
        using Views = std::vector<std::shared_ptr<platform::View>>;
        // When the row exists, null stands in for its two buttons. Their frames are relative to
        // the row, so moving them as well would shift them twice: a change of 40 would put them 80
        // points further on the page.
        const double height =
            // Both link buttons move with the row that holds them.
            JobHistoryDetailViewController::moveViewsBelowPanel(
                Views{moreButton_, partnerImageView_, addressLabel_, callAndMapRow_ ? nullptr : mapButton_,
                      callAndMapRow_ ? nullptr : callButton_, callAndMapRow_, supportLabel_,
                      supportLabelTitle_, whatYouWillPrintButton_},
                partnerImageView_, change);
        // A screen whose view is not loaded is not asked for it; the width is then 0.
        const double width = screen_.isViewLoaded() ? screen_.view()->bounds().width() : 0;
        if (jobDetailsScrollView_) jobDetailsScrollView_->setContentSize({width, height});
        if (whiteBackground_) whiteBackground_->setFrame(platform::Rect::make(0, 0, width, height));
    });
}

}  // namespace lumora
