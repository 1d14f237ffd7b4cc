// The release part of a ready job's page: how to collect the printout
// inside the status panel, how long its code stays valid, and the checkout
// card of an external release.
//
// Release codes and users are shown on the page only: nothing here logs
// them.
#include <cmath>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/DateHelper.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "Jobs/Detail/JobDetailPageStyle.h"
#include "Jobs/Detail/JobHistoryDetailPage.h"
#include "Jobs/Detail/JobHistoryDetailViewController.h"
#include "Jobs/Release/ReleaseIcons.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/TextMeasure.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/TransactionEntry.h"
#include "Services/Facade/ImageProvider.h"
#include "Services/Facade/KVLumoraService.h"

namespace lumora {

using platform::Color;
using platform::Rect;

namespace {

// Side of the square icon holder and also the height of the method text beside it, so both fill
// the same row.
constexpr double kReleaseIconSide = 35;
constexpr double kValidityLineHeight = 27;
// Height of the card's top and bottom pieces, and the provisional height of the middle one until
// the button's place is known.
constexpr double kCheckoutCardTop = 35;
constexpr double kCheckoutButtonWidth = 280;
constexpr double kCheckoutButtonHeight = 46;

// A label of the release part: clear, in the size and colour given, and
// wrapping as far as its fitted height lets it.
std::shared_ptr<platform::Label> releaseLabel(Rect frame, double fontSize, bool bold, Color colour,
                                              const std::string& text) {
    auto label = InterfaceHelper::pageLabel(frame, fontSize, bold, colour);
    label->setNumberOfLines(0);
    label->setText(text);
    return label;
}

}  // namespace

// Lets go of the page's own references, but does not take the views off the scroll view. The draw
// methods set only the members their release type needs, so without this reset the others would
// still point at views of an earlier build.
void JobHistoryDetailPage::clearReleaseViews() {
    // Labels and image views go in separate loops because a braced list needs one element type.
    for (auto* field :
         {&releaseCodeTitleLabel_, &releaseCodeField_, &releaseTypeLabel_, &releaseUserTitleLabel_,
          &releaseUserLabel_, &releaseUserCodeTitleLabel_, &releaseUserCodeLabel_, &validityDateLabel_,
          &validityLabel_, &checkoutTitleLabel_, &checkoutNoteLabel_})
        field->reset();
    for (auto* field : {&releaseIconHolder_, &releaseIconView_, &checkoutTopBorder_, &checkoutMiddleBorder_,
                        &checkoutBottomBorder_, &checkoutAlertImageView_})
        field->reset();
    checkoutButton_.reset();
}

// Stacks the parts the release type calls for and returns the y where the next block can start.
// Type 1 shows the code alone, 2 and 4 the icon row, 3 the code and then the icon row, 5 the icon
// row and then the user lines. Other types, or a missing one read as 0, get at most the validity
// line.
double JobHistoryDetailPage::drawReleaseBlock(const Panel& panel, double y) {
    // The helpers below use job() without checking it, so this test must stay ahead of them.
    if (!job()) return y;
    const auto type = job()->ReleaseTypeId().value_or(0);
    if (type == 1 || type == 3) y = drawReleaseCodeLines(panel, y);
    // The code's own field keeps its distance from the method's icon.
    if (type == 3) y += 10;
    if (type >= 2 && type <= 5) y = drawReleaseIconRow(panel, y);
    if (type == 5) y = drawReleaseUserLines(panel, y);
    return drawValidityLines(panel, y);
}

double JobHistoryDetailPage::drawReleaseCodeLines(const Panel& panel, double y) {
    auto& page = *jobDetailsScrollView_;
    const double width = screen_.view()->bounds().width();
    const double left = panel.tablet ? 88 : 50;
    // The width leaves room on both sides: on a phone view 320 wide the line runs from 50 to 290,
    // on a tablet view 768 wide from 88 to 716.
    const double lineWidth = panel.tablet ? width - 140 : width - 80;
    releaseCodeTitleLabel_ = releaseLabel(Rect::make(left, y, lineWidth, 15), jobpage::kDefaultFont, false,
                                          jobpage::kMutedText, platform::localizedString("Release code:"));
    fitLabel(*releaseCodeTitleLabel_);
    page.addSubview(releaseCodeTitleLabel_);

    // Reads the title's height after fitLabel, not the 15 it was built with. With y at 100 and a
    // fitted height of 20.5, the sum 122.5 is cut to 122, which keeps the code on a whole
    // coordinate.
    const double fieldTop = std::floor(y + releaseCodeTitleLabel_->frame().height() + 2);
    releaseCodeField_ = releaseLabel(Rect::make(left, fieldTop, lineWidth, 15), 36, false,
                                     panel.release.expired ? jobpage::kMutedText : jobpage::kBlack,
                                     job()->ReleaseCode().value_or(""));
    fitLabel(*releaseCodeField_);
    page.addSubview(releaseCodeField_);
    return std::floor(fieldTop + releaseCodeField_->frame().height() + 5);
}

double JobHistoryDetailPage::drawReleaseIconRow(const Panel& panel, double y) {
    auto& page = *jobDetailsScrollView_;
    releaseIconHolder_ = std::make_shared<platform::ImageView>(
        Rect::make(panel.tablet ? 88 : 50, y, kReleaseIconSide, kReleaseIconSide));
    releaseIconHolder_->setImageNamed("Printouts_api_icon_holder_");
    releaseIconHolder_->setAlpha(panel.release.expired ? 0.3 : 1);

    // Placed in the holder's coordinates, since it becomes the holder's subview: 5 of margin, 25
    // of icon and 5 of margin fill the 35 of the holder.
    releaseIconView_ = std::make_shared<platform::ImageView>(Rect::make(5, 5, 25, 25));
    releaseIconView_->setBackgroundColor(Color{0, 0, 0, 0});
    releaseIconView_->setContentMode(platform::ContentMode::ScaleAspectFit);
    const auto service = job()->Service();
    // The icon of the method of the directory that prints the job; a job
    // whose service is gone asks with the job's own directory, as its row
    // does, and so shows the provider's placeholder rather than nothing.
    const auto directory = service && service->Directory() ? service->Directory() : job()->Directory();
    // A release type without an image type skips the provider call, and the icon view then stays
    // in its holder without an image.
    const auto imageType = ReleaseIcons::imageTypeFor(job()->ReleaseTypeId());
    if (auto icon =
            imageType ? appService().imageProvider().getImageDirectory(*imageType, directory) : nullptr)
        releaseIconView_->setImage(platform::ResizableImage::fromImage(icon));
    releaseIconHolder_->addSubview(releaseIconView_);
    page.addSubview(releaseIconHolder_);

    // Starts 10 to the right of the holder: 88 + 35 + 10 is 133 on a tablet, 50 + 35 + 10 is 95 on
    // a phone.
    releaseTypeLabel_ = releaseLabel(Rect::make(panel.tablet ? 133 : 95, y, 175, kReleaseIconSide), 13, false,
                                     panel.release.expired ? jobpage::kMutedText : jobpage::kDarkText,
                                     job()->ReleaseTypeText().value_or(""));
    // Replaces the unlimited line count set by releaseLabel. This label is not fitted, so the
    // row's height depends on the holder alone.
    releaseTypeLabel_->setNumberOfLines(2);
    page.addSubview(releaseTypeLabel_);
    return std::floor(y + releaseIconHolder_->frame().height());
}

// Draws two pairs of caption and value, the user and then the release code. Type 5 shows its code
// here, because drawReleaseBlock calls drawReleaseCodeLines only for types 1 and 3.
double JobHistoryDetailPage::drawReleaseUserLines(const Panel& panel, double y) {
    auto& page = *jobDetailsScrollView_;
    const double left = panel.tablet ? 88 : 50;
    const Color valueColour = panel.release.expired ? jobpage::kMutedText : jobpage::kDarkText;
    // Each line under the one before it, fitted to its text.
    auto line = [&](double top, double height, double fontSize, Color colour, const std::string& text) {
        auto label = releaseLabel(Rect::make(left, top, 175, height), fontSize, false, colour, text);
        fitLabel(*label);
        page.addSubview(label);
        return label;
    };
    // Needs a label that is already fitted, as it reads the final frame; the four lines must
    // therefore be built from top to bottom.
    auto below = [](const std::shared_ptr<platform::Label>& label, double gap) {
        return std::floor(label->frame().minY() + label->frame().height() + gap);
    };
    releaseUserTitleLabel_ =
        line(std::floor(y + 14), 12, 12, jobpage::kMutedText, platform::localizedString("hint60"));
    releaseUserLabel_ =
        line(below(releaseUserTitleLabel_, 3), 15, 17, valueColour, job()->ReleaseUser().value_or(""));
    releaseUserCodeTitleLabel_ =
        line(below(releaseUserLabel_, 10), 12, 12, jobpage::kMutedText, platform::localizedString("hint61"));
    releaseUserCodeLabel_ =
        line(below(releaseUserCodeTitleLabel_, 3), 15, 17, valueColour, job()->ReleaseCode().value_or(""));
    return below(releaseUserCodeLabel_, 0);
}

// Puts the caption and the date on one line, both aligned right. Without an expiry date, or once
// the checkout is done, it draws nothing and hands y back unchanged.
double JobHistoryDetailPage::drawValidityLines(const Panel& panel, double y) {
    const auto expiry = job()->ReleaseCodeExpiration();
    if (!expiry || panel.release.checkoutDone) return y;
    auto& page = *jobDetailsScrollView_;
    const double width = screen_.view()->bounds().width();
    const Rect line = panel.tablet ? Rect::make(58, y, width - 116, kValidityLineHeight)
                                   : Rect::make(20, y, width - 40, kValidityLineHeight);
    validityDateLabel_ = InterfaceHelper::pageLabel(line, 12, false, jobpage::kExpiryOrange);
    validityDateLabel_->setTextAlignment(platform::TextAlignment::Right);
    // The text has to be set before the width is measured below, as the measurement reads it back
    // from the label.
    validityDateLabel_->setText(DateHelper::stringFromDateDateFormatTimeFormat(*expiry, 1, 1));
    // The label before the date ends where the date's text begins.
    const double dateWidth = panel.release.expiringWithinDay
                                 ? 0
                                 : platform::TextMeasure::sizeOfText(validityDateLabel_->text(),
                                                                     validityDateLabel_->fontSize(), 0, 1)
                                       .width;
    validityLabel_ = InterfaceHelper::pageLabel(
        Rect::make(line.minX(), line.minY(), line.width() - dateWidth, line.height()), 12, false,
        jobpage::kGrey130);
    validityLabel_->setTextAlignment(platform::TextAlignment::Right);
    // The space after the placeholder separates the caption from the date.
    validityLabel_->setText(platform::formatString("%@ ", platform::localizedString("Valid up to:")));

    if (panel.release.expired) {
        validityDateLabel_->setTextColor(jobpage::kExpiryRed);
        validityLabel_->setTextColor(jobpage::kExpiryRed);
    } else if (panel.release.expiringWithinDay) {
        validityDateLabel_->setHidden(true);
        validityLabel_->setBold(true);
        validityLabel_->setTextColor(jobpage::kExpiryOrange);
        // Worked out once, from the time of this build, and written over the caption set above;
        // nothing here refreshes it as time passes.
        const auto countdown = releaseCountdown(releaseSecondsLeft(*job(), platform::Runtime::wallNow()));
        validityLabel_->setText(platform::localizedFormat(countdown.key, countdown.amount));
    }
    page.addSubview(validityDateLabel_);
    page.addSubview(validityLabel_);
    // Both labels share one line, so the height is counted once.
    return std::floor(y + validityDateLabel_->frame().height());
}

// Serves release type 6 only, and not once it has expired. It writes to statusLabel_, so the
// status row must be drawn first. When the checkout is done or no transaction is found, the status
// text still changes but y comes back as given.
double JobHistoryDetailPage::drawCheckoutStep(const Panel& panel, double y) {
    if (!job() || job()->ReleaseTypeId().value_or(0) != 6 || panel.release.expired) return y;
    // The text keeps the size the status row fitted it to.
    statusLabel_->setText(
        platform::localizedString(panel.release.checkoutDone ? "Checkout complete" : "Uploaded"));
    if (panel.release.checkoutDone) return y;
    // A card whose button would open no secure page is not offered.
    const auto entry = checkoutTransaction(*job());
    if (!entry) return y;

    auto& page = *jobDetailsScrollView_;
    const double left = panel.tablet ? panel.centre - 222 : 10;
    checkoutTopBorder_ = cardPiece(Rect::make(left, y, panel.width, kCheckoutCardTop), "JobDetails__Top_");
    const double cardTop = std::floor(y + checkoutTopBorder_->frame().height());
    // The middle and bottom pieces start at the same place with provisional frames; they get their
    // real ones at the end, when the button's position is known.
    checkoutMiddleBorder_ =
        cardPiece(Rect::make(left, cardTop, panel.width, kCheckoutCardTop), "JobDetails__Middle_");
    checkoutBottomBorder_ =
        cardPiece(Rect::make(left, cardTop, panel.width, kCheckoutCardTop), "JobDetails__Bottom_");
    // Before the card's content, so the content is drawn above them.
    page.addSubview(checkoutTopBorder_);
    page.addSubview(checkoutMiddleBorder_);
    page.addSubview(checkoutBottomBorder_);

    checkoutAlertImageView_ =
        std::make_shared<platform::ImageView>(Rect::make(panel.tablet ? 58 : 20, y + 15, 24, 24));
    checkoutAlertImageView_->setImageNamed("status_alert_");
    page.addSubview(checkoutAlertImageView_);

    const double textLeft = panel.tablet ? 88 : 50;
    checkoutTitleLabel_ = releaseLabel(Rect::make(textLeft, y + 15, 250, 15), 17, true, jobpage::kDarkText,
                                       platform::localizedString("Action Pending"));
    fitLabel(*checkoutTitleLabel_);
    page.addSubview(checkoutTitleLabel_);

    checkoutNoteLabel_ =
        releaseLabel(Rect::make(textLeft, y + 39, panel.tablet ? 380 : 250, 15), jobpage::kDefaultFont, false,
                     jobpage::kMutedText, platform::localizedString("notification63"));
    fitLabel(*checkoutNoteLabel_);
    page.addSubview(checkoutNoteLabel_);

    // Follows the fitted note, so a longer translation pushes the button and the card's lower edge
    // down.
    const double buttonTop =
        std::floor(checkoutNoteLabel_->frame().minY() + checkoutNoteLabel_->frame().height() + 10);
    checkoutButton_ = std::make_shared<platform::Button>(Rect::make(
        panel.centre - kCheckoutButtonWidth / 2, buttonTop, kCheckoutButtonWidth, kCheckoutButtonHeight));
    auto& button = *checkoutButton_;
    button.setExclusiveTouch(true);
    button.titleLabel().setFontSize(16);
    button.titleLabel().setBold(true);
    button.setTitleColorForState(jobpage::kWhite, platform::ControlStateNormal);
    button.setBackgroundImageForState(
        platform::ResizableImage::named("ServiceDetails_BTN_Print_N_").stretchableImage(8, 0),
        platform::ControlStateNormal);
    button.setBackgroundImageForState(
        platform::ResizableImage::named("ServiceDetails_BTN_Print_P_").stretchableImage(8, 0),
        platform::ControlStateHighlighted);
    // The caption comes from the transaction entry; an entry without a label gives a button with
    // no text.
    button.setTitleForState(entry->label().value_or(""), platform::ControlStateNormal);
    // The action captures this page object, and the scroll view is given the button too, so the
    // page must outlive the button and not just its own reference to it.
    button.addAction(platform::ControlEventTouchUpInside,
                     [this](platform::Control& pressed) { screen_.finalizeJob(&pressed); });
    page.addSubview(checkoutButton_);

    // Reaches 15 below the button. With y at 300, cardTop at 335 and a note 40 high, the button
    // starts at 389, the middle piece is 115 high and the card's bottom is 450.
    const double middleHeight = std::floor(buttonTop + kCheckoutButtonHeight + 15 - cardTop);
    checkoutMiddleBorder_->setFrame(Rect::make(left, cardTop, panel.width, middleHeight));
    const double cardBottom = std::floor(cardTop + checkoutMiddleBorder_->frame().height());
    // Laid over the last 30 of the middle piece and reaching 5 past it: in the same example from
    // 420 to 455, with 470 returned for what follows.
    checkoutBottomBorder_->setFrame(Rect::make(left, cardBottom - 30, panel.width, kCheckoutCardTop));
    return std::floor(cardBottom + 20);
}

}  // namespace lumora
