// The rows of the job list: the row builder, the validity text of a release
// code and the in-place progress of an uploading row.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "App/Kit/Helpers/DateHelper.h"
#include "App/Kit/Helpers/NumberHelper.h"
#include "Jobs/History/JobHistoryViewController.h"
#include "Jobs/Release/ReleaseIcons.h"
#include "Jobs/Release/ReleaseValidity.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextMeasure.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/ServiceInfo.h"
#include "Services/DataModel/TransactionEntry.h"
#include "Services/Facade/ImageProvider.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Helpers/TextCompare.h"

namespace lumora {

using platform::Color;
using platform::localizedFormat;
using platform::localizedString;

namespace {

constexpr Color kValidityOrange = Color::fromRgb(233, 97, 36);
constexpr Color kValidityGrey = Color::fromRgb(130, 130, 130);
constexpr Color kRowTextBlack = Color::fromRgb(0, 0, 0);
// Where the validity texts end: their right edge and the date's bottom.
constexpr double kValidityRight = 250;
constexpr double kValidityBottom = 60;
// The upper limit for the measured title only; the padding comes on top of it, so the button
// itself can be wider than this.
constexpr double kCheckoutTitleMax = 230;
constexpr double kCheckoutTitlePadding = 32;

// Written and read on the main thread only.
double gLastUploadFraction = 0;

// Statuses 1 and 2 share one row layout, and only they accept live progress in updateFastRefresh.
// The status alone does not tell a running upload from a stalled one; the facade's isUploadingJob
// decides that.
bool isUploadStatus(std::int64_t status) {
    return status == 1 || status == 2;
}

// An empty text counts as no value, so that callers need a single test for a missing name or
// release text.
std::optional<std::string> nonEmpty(std::optional<std::string> text) {
    if (text && text->empty()) return std::nullopt;
    return text;
}

// The printer or place a job went to: its place, else its printer, else its
// directory.
std::optional<std::string> rowName(const JobInfo& job) {
    // The first object that exists decides. A job with a ServiceInfo whose name is empty gives no
    // name at once and does not fall through to its Service or its Directory.
    if (auto info = job.ServiceInfo()) return nonEmpty(info->Name());
    if (auto service = job.Service()) return nonEmpty(service->Name());
    if (auto directory = job.Directory()) return nonEmpty(directory->Name());
    return std::nullopt;
}

// Unlike rowName this looks at the ServiceInfo alone, so a job that has only a Service or a
// Directory gets an empty second line.
std::string placeDisplay(const JobInfo& job) {
    auto info = job.ServiceInfo();
    return info ? info->Display().value_or("") : std::string();
}

// Changes the size and keeps the origin. A label that must end at a fixed right edge therefore
// needs placeRightEdge afterwards, once its new width is known.
void fitToText(platform::Label& label) {
    const auto size = label.sizeThatFits({0, 0});
    auto frame = label.frame();
    frame.size = size;
    label.setFrame(frame);
}

// Moves the view without resizing it: a view 70 wide with a right edge of 250 gets an x of 180.
void placeRightEdge(platform::View& view, double right, double top) {
    auto frame = view.frame();
    frame.origin.x = right - frame.width();
    frame.origin.y = top;
    view.setFrame(frame);
}

}  // namespace

// What the builder learns of a job before it fills the row.
struct JobHistoryViewController::RowState {
    std::int64_t status = 0;
    bool uploading = false;
    bool canceling = false;
    bool awaiting = false;
    std::string jobId;
    // Both checkout texts stay unset unless the job has release type 6, its external release is
    // not done and checkoutTransaction finds an entry.
    std::optional<std::string> checkoutUrl;
    std::optional<std::string> checkoutLabel;
    // Settled in buildOtherStatuses, not before it: status 4, a checkout URL that is not empty and
    // a release that has not expired. finishRow relies on it to connect the checkout button and to
    // choose the background.
    bool checkoutRow = false;
    // Set from expiringWithinDay, and turns the expiry date into a countdown.
    bool isToday = false;
    bool isExpired = false;
    std::string fileCount;
};

// The share, from 0 to 1, of the last progress event that updateFastRefresh accepted. An uploading
// row starts its bar from this value, so that a table reload in the middle of an upload does not
// throw the bar back to zero.
double JobHistoryViewController::lastUploadFraction() {
    return gLastUploadFraction;
}

std::shared_ptr<JobHistoryCell> JobHistoryViewController::rowFor(platform::TableView& table,
                                                                 const std::string& identifier) {
    // A dequeued cell still carries what it last showed, so the caller must run resetRow before
    // filling it. The set-up below is needed once per cell and is done only for one newly loaded
    // from the nib.
    if (auto reused =
            std::dynamic_pointer_cast<JobHistoryCell>(table.dequeueReusableCellWithIdentifier(identifier)))
        return reused;
    auto cell = JobHistoryCell::cellFromNib();
    if (!cell) return nullptr;
    cell->setExclusiveTouch(true);
    cell->setReuseIdentifier(identifier);
    cell->showDisclosureIndicator();
    return cell;
}

void JobHistoryViewController::resetRow(JobHistoryCell& cell) {
    // The optional parts are hidden first, and the build step that needs one shows it again. A new
    // branch therefore has to unhide what it uses, but need not hide what other kinds of row left
    // behind.
    for (const auto& view : {std::static_pointer_cast<platform::View>(cell.iconView()),
                             std::static_pointer_cast<platform::View>(cell.releaseIconImageView()),
                             std::static_pointer_cast<platform::View>(cell.releaseIconBackgroundButton()),
                             std::static_pointer_cast<platform::View>(cell.jobExpiredLabel()),
                             std::static_pointer_cast<platform::View>(cell.releaseLabel()),
                             std::static_pointer_cast<platform::View>(cell.expirationLabel()),
                             std::static_pointer_cast<platform::View>(cell.jobDescription()),
                             std::static_pointer_cast<platform::View>(cell.expirationDateLabel()),
                             std::static_pointer_cast<platform::View>(cell.uploadingView()),
                             std::static_pointer_cast<platform::View>(cell.fileList()),
                             std::static_pointer_cast<platform::View>(cell.checkoutButton()),
                             std::static_pointer_cast<platform::View>(cell.progressBarInfinite())})
        view->setHidden(true);
    cell.statusLabel()->setHidden(false);
    cell.deactivateButton();
    cell.printerName()->setTextColor(kRowTextBlack);
    cell.fileList()->setTextColor(kRowTextBlack);
    // Nothing of the job the row showed before survives: every text, the
    // spinner, the bar, the button's state and its actions start afresh.
    for (const auto& label :
         {cell.statusLabel(), cell.jobDescription(), cell.releaseLabel(), cell.jobExpiredLabel(),
          cell.printerDescription(), cell.expirationLabel(), cell.expirationDateLabel()})
        label->setText("");
    cell.activView()->stopAnimating();
    cell.progressView()->setHidden(true);
    cell.releaseIconImageView()->setImage({});
    cell.button()->setEnabled(true);
    // finishRow adds its actions on every build. If the old ones stayed, a reused cell would run
    // them as well, and one tap would be handled several times.
    cell.button()->removeAllActions();
    cell.checkoutButton()->removeAllActions();
    cell.statusColorClear();
}

std::shared_ptr<platform::TableViewCell> JobHistoryViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    // Held for the whole build, from finding the job to the last field read from it.
    // updateFastRefresh reads its job under the same lock.
    std::lock_guard lock(appMergeLock());
    auto job = jobAtRow(ip.row);
    RowState state;
    if (job) {
        auto& facade = appService();
        state.status = job->StatusCode().value_or(0);
        state.uploading = facade.isUploadingJob(job);
        state.canceling = facade.isCancelingJob(job);
        state.jobId = job->JobId().value_or("");
        state.awaiting = awaitsStatus(state.jobId);
    }
    // Each uploading job has a row of its own, which its progress moves.
    const bool ownRow = job && isUploadStatus(state.status) && state.uploading && !state.jobId.empty();
    // With the job id as identifier a cell is reused for that job alone, so the cell that
    // mutableDictCache_ keeps for an upload does not show another job in the meantime. An
    // uploading job without an id falls back to the shared identifier.
    auto cell = rowFor(table, ownRow ? state.jobId : std::string(JobHistoryCell::kSharedIdentifier));
    if (!cell) return std::make_shared<platform::TableViewCell>();
    resetRow(*cell);
    // The table must get a cell for whatever row it asks for, so a row without a job is answered
    // with the blank, reset one.
    if (!job) return cell;

    // didFinalizeJobWithSuccess sets externalReleaseDone. From the next build on the transaction
    // is no longer looked up, no URL is found and the checkout button stays away.
    if (job->ReleaseTypeId().value_or(0) == 6 && !job->externalReleaseDone().value_or(false)) {
        if (const auto entry = checkoutTransaction(*job)) {
            state.checkoutUrl = entry->url();
            state.checkoutLabel = entry->label();
        }
    }
    const auto files = static_cast<int>(job->Files().size());
    // Two files or more take the plural text; 0 and 1 both use the singular one.
    state.fileCount = localizedFormat(files >= 2 ? "n files" : "n file", files);

    if (isUploadStatus(state.status)) {
        buildUploadStatuses(*cell, *job, state);
    } else {
        buildOtherStatuses(*cell, *job, state);
    }
    // Has to come after the build step, because it reads checkoutRow and whether the button is
    // hidden, and both are settled there.
    finishRow(*cell, *job, state, ip.row);
    return cell;
}

void JobHistoryViewController::buildUploadStatuses(JobHistoryCell& cell, const JobInfo& job,
                                                   const RowState& state) {
    if (state.uploading) {
        cell.statusLabel()->setText(localizedString("Submitting"));
        cell.statusColorBlue();
        // updateFastRefresh finds the cell here by job id and moves its bar without reloading the
        // table. When the job's row is built again, the entry is replaced by the cell then in use.
        mutableDictCache_[state.jobId] = std::static_pointer_cast<JobHistoryCell>(cell.shared_from_this());
        cell.uploadingView()->setHidden(false);
        cell.fileList()->setHidden(false);
        cell.fileList()->setText(state.fileCount);
        cell.progressView()->setProgress(gLastUploadFraction);
        cell.activateProgress();
    } else {
        cell.statusLabel()->setText(localizedString("Incomplete"));
        cell.changeImage(alertImage_);
        cell.statusColorOrange();
        cell.deactivateProgress();
        cell.activateButton();
        cell.jobDescription()->setText(localizedString("Tap to retry"));
        // Status 2 follows status 1's rule; a tapped button waits for the
        // job's next status.
        cell.button()->setEnabled(!state.canceling && !state.awaiting);
    }
    auto name = rowName(job);
    cell.printerName()->setText(name ? *name : localizedString("notification22"));
    cell.printerDescription()->setText(placeDisplay(job));
}

// The order counts. Validity comes first because checkoutRow depends on it, the status then sets
// text, image and colour, and the name comes last because a missing one overrides the image. A
// status 4 job with a checkout URL becomes a checkout row while its release is valid; once
// expired, the same job takes the grey branch instead.
void JobHistoryViewController::buildOtherStatuses(JobHistoryCell& cell, const JobInfo& job, RowState& state) {
    cell.uploadingView()->setHidden(true);
    cell.fileList()->setHidden(false);
    cell.fileList()->setText(state.fileCount);

    const auto validity = releaseValidityOf(job, platform::Runtime::clock().wallNow());
    state.isExpired = validity.expired;
    state.isToday = validity.expiringWithinDay;
    state.checkoutRow =
        state.status == 4 && state.checkoutUrl && !state.checkoutUrl->empty() && !state.isExpired;

    switch (state.status) {
        case 3:
            cell.statusLabel()->setText(localizedString("Processing"));
            cell.activateProgress();
            // The two bars are hidden after activateProgress, so that neither shows in a
            // processing row, whatever that call did to them.
            cell.progressView()->setHidden(true);
            cell.progressBarInfinite()->setHidden(true);
            cell.statusColorBlue();
            break;
        case 4:
            cell.statusLabel()->setText(localizedString("Ready"));
            // An open checkout replaces the status text and the whole release block with the
            // expiry line and the button. The last argument to the expiry line can be a plain
            // false because checkoutRow already excludes expired jobs. The break leaves only the
            // switch, so the name is still filled in below.
            if (state.checkoutRow) {
                cell.statusLabel()->setHidden(true);
                cell.changeImage(okImage_);
                cell.statusColorClear();
                populateExpirationLabelJobIsTodayIsExpired(cell, job, state.isToday, false);
                buildCheckoutButton(cell, state, 0);
                break;
            }
            // Expiry is tested before the last day, so a job that counts as both is shown as
            // expired.
            if (state.isExpired) {
                cell.changeImage(notallowedImage_);
                cell.statusColorGrey();
                cell.printerName()->setTextColor(kValidityGrey);
                cell.fileList()->setTextColor(kValidityGrey);
            } else if (state.isToday) {
                cell.changeImage(okImage_);
                cell.statusColorSalmon();
            } else {
                cell.changeImage(okImage_);
                cell.statusColorGrey();
            }
            buildReleaseBlock(cell, job, state);
            break;
        case 10:
        case 11:
        case 12:
            cell.statusLabel()->setText(localizedString(state.status == 10   ? "Cancelled"
                                                        : state.status == 11 ? "Denied"
                                                                             : "Aborted"));
            cell.changeImage(errorImage_);
            cell.statusColorRed();
            cell.jobDescription()->setText(job.StatusMessage().value_or(""));
            cell.jobDescription()->setHidden(false);
            break;
        default:
            // A status this list does not know (13, not supported, among
            // them) still gets a text and a colour of its own, so that a
            // reused row never shows the last job's.
            cell.statusLabel()->setText(localizedString("Unknown status"));
            cell.statusColorGrey();
            break;
    }

    // This runs after every status. A ready job without a name therefore also ends with the
    // failure text and the error image, while its status text and colour stay as the switch set
    // them.
    auto name = rowName(job);
    if (!name) {
        cell.printerName()->setText(localizedString("Job failed"));
        cell.printerDescription()->setText("");
        cell.changeImage(errorImage_);
        return;
    }
    cell.printerName()->setText(*name);
    auto directory = job.Directory();
    // A pending checkout is tested first, so it wins over the Wi-Fi text when the job's directory
    // is a Wi-Fi one.
    if (state.checkoutRow) {
        cell.printerDescription()->setText(localizedString("Action Pending"));
    } else if (directory && directory->isWIFI()) {
        cell.printerDescription()->setText(localizedString("Wi-Fi Printer"));
    } else {
        cell.printerDescription()->setText(placeDisplay(job));
    }
}

void JobHistoryViewController::buildReleaseBlock(JobHistoryCell& cell, const JobInfo& job,
                                                 const RowState& state) {
    // Without a release type text the row has no release block, and no expiry line either: that
    // line is filled at the end of this method and resetRow has hidden it.
    if (!nonEmpty(job.ReleaseTypeText())) return;
    cell.activateRelease();
    if (state.isExpired) {
        cell.jobExpiredLabel()->setText(localizedString("hint70"));
        cell.jobExpiredLabel()->setHidden(false);
        cell.releaseLabel()->setHidden(true);
        cell.releaseIconImageView()->setHidden(true);
        cell.releaseIconBackgroundButton()->setHidden(true);
    } else {
        const auto type = job.ReleaseTypeId().value_or(0);
        const auto imageType = ReleaseIcons::imageTypeFor(job.ReleaseTypeId());
        // When the release type has no image, or the provider returns none, the icon view gets an
        // empty image but is still shown.
        auto icon =
            imageType ? appService().imageProvider().getImageDirectory(*imageType, job.Directory()) : nullptr;
        cell.releaseIconImageView()->setImage(icon ? platform::ResizableImage::fromImage(icon)
                                                   : platform::ResizableImage{});
        cell.releaseIconImageView()->setHidden(false);
        cell.jobExpiredLabel()->setHidden(true);
        auto& label = *cell.releaseLabel();
        label.setHidden(false);
        label.setAdjustsFontSizeToFitWidth(false);
        // The type chooses both text and size. Type 1 shows the bare code at 21; type 5 puts the
        // user above the code at 12, so user01 with code 1234 takes two lines. Types without a
        // branch of their own show their type text in bold.
        if (type == 1) {
            label.setText(job.ReleaseCode().value_or(""));
            label.setFontSize(21);
            label.setBold(false);
        } else if (type == 5) {
            label.setText(platform::formatString("%@\n%@", job.ReleaseUser().value_or(""),
                                                 job.ReleaseCode().value_or("")));
            label.setFontSize(12);
            label.setBold(false);
        } else if (type == 6) {
            label.setText(localizedString(job.externalReleaseDone().value_or(false) ? "Checkout complete"
                                                                                    : "Uploaded"));
            label.setFontSize(12);
            label.setBold(true);
        } else {
            label.setText(job.ReleaseTypeText().value_or(""));
            label.setFontSize(12);
            label.setBold(true);
        }
    }
    populateExpirationLabelJobIsTodayIsExpired(cell, job, state.isToday, state.isExpired);
}

void JobHistoryViewController::buildCheckoutButton(JobHistoryCell& cell, const RowState& state, std::size_t) {
    auto& button = *cell.checkoutButton();
    // The left cap of 8 keeps the button's edge undistorted while the middle stretches to the
    // width of the title. The top cap of 0 means that the image is not stretched in height.
    const auto normal = platform::ResizableImage::named("ServiceDetails_BTN_Print_N_").stretchableImage(8, 0);
    const auto pressed =
        platform::ResizableImage::named("ServiceDetails_BTN_Print_P_").stretchableImage(8, 0);
    button.setBackgroundImageForState(normal, platform::ControlStateNormal);
    button.setBackgroundImageForState(pressed, platform::ControlStateHighlighted);
    const auto title = state.checkoutLabel.value_or("");
    button.setTitleForState(title, platform::ControlStateNormal);
    const auto& font = button.titleLabel();
    const double measured =
        platform::TextMeasure::sizeOfText(title, font.fontSize(), 0, 1, font.isBold()).width;
    auto frame = button.frame();
    // A title measured at 180 gives a button 212 wide; one measured at 300 is cut to 230 and gives
    // 262. An empty title leaves the padding of 32 alone.
    frame.size.width = std::min(measured, kCheckoutTitleMax) + kCheckoutTitlePadding;
    button.setFrame(frame);
    button.setHidden(false);
}

void JobHistoryViewController::finishRow(JobHistoryCell& cell, const JobInfo& job, const RowState& state,
                                         std::size_t row) {
    // The list holds its cells in mutableDictCache_, and the cells hold these actions. A strong
    // pointer in them would close the circle, and the list would never be destroyed.
    auto weak = weakSelf<JobHistoryViewController>();
    // A hidden button cannot be tapped, so the handlers go only to rows whose build step left it
    // showing.
    if (!cell.button()->isHidden()) {
        auto& button = *cell.button();
        // The tag carries the row number to the handlers, which look the job up again through
        // jobAtRow. It holds until rows shift; the reload that follows each content change writes
        // it anew.
        button.setTag(static_cast<int>(row));
        button.addAction(platform::ControlEventTouchDown, [weak](platform::Control& sender) {
            if (auto self = weak.lock()) self->reloadButtonDown(static_cast<platform::Button&>(sender));
        });
        button.addAction(platform::ControlEventTouchUpInside, [weak](platform::Control& sender) {
            if (auto self = weak.lock()) self->reloadButtonUpInside(static_cast<platform::Button&>(sender));
        });
        button.addAction(platform::ControlEventTouchUpOutside, [weak](platform::Control& sender) {
            if (auto self = weak.lock()) self->reloadButtonUpOutside(static_cast<platform::Button&>(sender));
        });
    }
    if (state.checkoutRow) {
        auto& button = *cell.checkoutButton();
        button.setTag(static_cast<int>(row));
        button.addAction(platform::ControlEventTouchUpInside, [weak](platform::Control& sender) {
            if (auto self = weak.lock()) self->finalizeJob(static_cast<platform::Button&>(sender));
        });
    }
    cell.backgroundSelected()->setImage(selectedBackground_);
    auto directory = job.Directory();
    // The first match wins, and the directory goes before the checkout: a checkout row on an
    // enterprise directory keeps the enterprise background.
    if (directory && directory->isEnterprise()) {
        cell.backgroundNormal()->setImage(enterpriseBackground_);
    } else if (directory && directory->isWIFI()) {
        cell.backgroundNormal()->setImage(airprintBackground_);
    } else if (state.checkoutRow) {
        cell.backgroundNormal()->setImage(externalBackground_);
    } else {
        cell.backgroundNormal()->setImage(normalBackground_);
    }
}

void JobHistoryViewController::populateExpirationLabelJobIsTodayIsExpired(JobHistoryCell& cell,
                                                                          const JobInfo& job, bool isToday,
                                                                          bool isExpired) {
    auto& label = *cell.expirationLabel();
    auto& date = *cell.expirationDateLabel();
    const auto expiry = job.ReleaseCodeExpiration();
    // Without an expiry there is nothing to show, and once the external release is done the date
    // no longer matters.
    if (!expiry || isExternalReleaseDone(job)) {
        label.setHidden(true);
        date.setHidden(true);
        return;
    }
    label.setHidden(false);
    // The trailing space makes the gap to the date, because the two frames are placed edge to
    // edge.
    label.setText(platform::formatString("%@ ", localizedString("Valid up to:")));
    label.setFontSize(11);
    label.setBold(false);
    date.setFontSize(11);
    date.setBold(false);
    date.setHidden(false);
    date.setText(DateHelper::stringFromDateDateFormat(*expiry, 1));

    // The date is placed first because the label must end where the date begins. A date 60 wide
    // and 14 high lands at x 190, y 46; a label 70 wide then lands at x 120 on the same line.
    fitToText(date);
    placeRightEdge(date, kValidityRight, kValidityBottom - date.frame().height());
    fitToText(label);
    placeRightEdge(label, date.frame().minX(), date.frame().minY());

    // An expired row says so through jobExpiredLabel, which buildReleaseBlock has filled, so the
    // date would only repeat it.
    if (isExpired) {
        label.setHidden(true);
        date.setHidden(true);
        return;
    }
    // On the last day the label alone carries the countdown and takes the date's right edge. The
    // hidden date still gives the line to stand on, which is why it is laid out before this test.
    if (isToday) {
        const auto countdown =
            releaseCountdown(releaseSecondsLeft(job, platform::Runtime::clock().wallNow()));
        date.setHidden(true);
        label.setFontSize(12);
        label.setBold(true);
        label.setText(localizedFormat(countdown.key, countdown.amount));
        label.setTextColor(kValidityOrange);
        fitToText(label);
        placeRightEdge(label, kValidityRight, date.frame().minY());
        return;
    }
    date.setTextColor(kValidityOrange);
    label.setTextColor(kValidityGrey);
}

// The cheap tests come first, since progress events can come in quick succession: the job needs a
// cached cell, that cell must be visible and the list must be on top. Only then are saves merged
// and the job read.
void JobHistoryViewController::updateFastRefresh(const PrintJobEvent& event) {
    auto found = mutableDictCache_.find(event.jobId);
    if (found == mutableDictCache_.end()) return;
    const auto& cell = found->second;
    const auto visible = historyTableView_->visibleCells();
    if (std::find(visible.begin(), visible.end(), cell) == visible.end()) return;
    if (!isTopScreen()) return;

    // Comes before the job is read, so that the status tested below takes in the saves still
    // pending. It runs before appMergeLock is taken, not under it.
    mergePendingSaves();
    std::lock_guard lock(appMergeLock());
    auto context = dataContext();
    auto job = context ? context->objectWithId<JobInfo>(event.job) : nullptr;
    if (!job || !isUploadStatus(job->StatusCode().value_or(0))) return;

    const double uploaded = event.uploadedBytes;
    const double total = event.totalBytes;
    // Written as negated comparisons so that a NaN is rejected too. A total of 0 is dropped before
    // the division; 512 of 2048 bytes passes and gives 0.25.
    if (!(total > 0) || !(uploaded >= 0) || uploaded > total) return;
    const double fraction = uploaded / total;
    if (!(fraction >= 0 && fraction <= 1)) return;

    gLastUploadFraction = fraction;
    cell->progressView()->setProgress(fraction);
    // An estimate below one second, negative ones included, is shown as zero.
    const int remaining = event.estimatedTimeRemaining < 1 ? 0 : event.estimatedTimeRemaining;
    cell->jobDescription()->setText(localizedFormat(
        "notification54", NumberHelper::stringFromFileSize(static_cast<float>(uploaded)),
        NumberHelper::stringFromFileSize(static_cast<float>(total)), DateHelper::timeFormatted(remaining)));
    cell->jobDescription()->setHidden(false);
}

}  // namespace lumora
