// The status panel's content while a job is being created or sent: the
// upload progress with its cancel control while a print task works on the
// job, else the note that the upload did not finish with its retry control.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/DateHelper.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Helpers/NumberHelper.h"
#include "Jobs/Detail/JobDetailPageStyle.h"
#include "Jobs/Detail/JobHistoryDetailPage.h"
#include "Jobs/Detail/JobHistoryDetailViewController.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Runtime/Runtime.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"

namespace lumora {

using platform::Color;
using platform::Rect;

namespace {

constexpr double kUploadBarHeight = 25;
constexpr double kUploadTextHeight = 25;
constexpr double kUploadControlSide = 44;

// A stored size text in bytes; what is not a whole number of bytes counts
// as none.
long long uploadFileBytes(const std::optional<std::string>& text) {
    if (!text) return 0;
    long long value = 0;
    const auto* first = text->data();
    const auto* last = first + text->size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || value < 0) return 0;
    return value;
}

// What the stored files say about the upload before the print task's first
// progress report.
struct StoredUpload {
    double bar = 1;  // no files: full
    double uploadedBytes = 0;
    double totalBytes = 0;
    long long remainingSeconds = 0;
};

StoredUpload storedUploadOf(const JobInfo& job, std::chrono::system_clock::time_point now) {
    StoredUpload upload;
    long long progressSum = 0;
    bool allSent = true;
    const auto files = job.Files();
    for (const auto& file : files) {
        const long long progress = file ? file->Progress().value_or(0) : 0;
        progressSum += progress;
        allSent = allSent && progress >= 100;
        if (file) upload.totalBytes += static_cast<double>(uploadFileBytes(file->FileSize()));
    }
    if (files.empty()) return upload;
    const auto count = static_cast<long long>(files.size());
    // Whole percent of the average, the fraction cut.
    const long long percent = progressSum / count;
    upload.bar = std::clamp(static_cast<double>(percent) / 100, 0.0, 1.0);
    upload.uploadedBytes =
        upload.totalBytes * static_cast<double>(progressSum) / static_cast<double>(count) / 100;
    // What is left of the estimate at the pace so far; nothing to say before
    // the first percent, without a start, or once every file is sent.
    const auto started = job.UploadStartedAt();
    if (!started || percent <= 0 || allSent) return upload;
    const double elapsed = std::chrono::duration<double>(now - *started).count();
    const double estimate = elapsed * 100 / static_cast<double>(percent);
    const double remaining = estimate - elapsed;
    if (remaining > 0 && std::isfinite(remaining))
        upload.remainingSeconds = static_cast<long long>(remaining);
    return upload;
}

// A round control of the upload sections with its images by state and its
// caption beside it, placed on the page at `top`. A control whose action
// already waits for the job's next status is built disabled, so a page
// built meanwhile (an image arriving) offers no second tap.
std::shared_ptr<platform::Button> placeUploadControl(platform::ScrollView& page, double top,
                                                     const std::string& images, const std::string& captionKey,
                                                     bool enabled, platform::Control::Action action) {
    const bool tablet = AppAdditions::isTablet();
    auto button = std::make_shared<platform::Button>(
        Rect::make(tablet ? 88 : 50, top, kUploadControlSide, kUploadControlSide));
    button->setExclusiveTouch(true);
    button->setBackgroundImageForState(platform::ResizableImage::named(images + "N_"),
                                       platform::ControlStateNormal);
    button->setBackgroundImageForState(platform::ResizableImage::named(images + "P_"),
                                       platform::ControlStateHighlighted);
    button->setBackgroundImageForState(platform::ResizableImage::named(images + "UN_"),
                                       platform::ControlStateDisabled);
    button->setEnabled(enabled);
    // The round control has no title of its own: it reads as its caption.
    button->setAccessibilityLabel(platform::localizedString(captionKey));
    button->addAction(platform::ControlEventTouchUpInside, std::move(action));
    page.addSubview(button);
    auto caption = InterfaceHelper::pageLabel(Rect::make(tablet ? 142 : 104, top, 240, kUploadControlSide),
                                              15, true, jobpage::kBlack);
    caption->setText(platform::localizedString(captionKey));
    page.addSubview(caption);
    return button;
}

}  // namespace

double JobHistoryDetailPage::drawProgressUpdateOnHeight(double y) {
    auto& page = *jobDetailsScrollView_;
    const bool tablet = AppAdditions::isTablet();
    const double left = tablet ? 88 : 50;
    const double width = tablet ? 380 : 210;
    const auto upload = storedUploadOf(*job(), platform::Runtime::wallNow());

    progressView_ = std::make_shared<platform::ProgressView>(Rect::make(left, y, width, kUploadBarHeight));
    progressView_->setProgress(upload.bar);
    page.addSubview(progressView_);

    progressLabel_ = InterfaceHelper::pageLabel(
        Rect::make(left, y + kUploadBarHeight, width, kUploadTextHeight), 11, false, jobpage::kDarkText);
    // The same text as the print task's progress reports write between two
    // builds.
    progressLabel_->setText(
        platform::formatString(platform::localizedString("notification54"),
                               NumberHelper::stringFromFileSize(static_cast<float>(upload.uploadedBytes)),
                               NumberHelper::stringFromFileSize(static_cast<float>(upload.totalBytes)),
                               DateHelper::durationFormatted(upload.remainingSeconds)));
    page.addSubview(progressLabel_);

    const double top = y + kUploadBarHeight + kUploadTextHeight + 15;
    uploadCancelButton_ = placeUploadControl(
        page, top, "btn_details_CANCEL_", "Tap to cancel", !screen_.isCancelAwaitingStatus(),
        [this](platform::Control& pressed) { screen_.cancel(&pressed); });
    return std::floor(top + kUploadControlSide + 5);
}

double JobHistoryDetailPage::drawIncompleteUploadOnHeight(double y) {
    auto& page = *jobDetailsScrollView_;
    const bool tablet = AppAdditions::isTablet();
    const double left = tablet ? 88 : 50;
    incompleteUploadLabel_ = InterfaceHelper::pageLabel(Rect::make(left, y, tablet ? 380 : 210, 15),
                                                        jobpage::kDefaultFont, false, jobpage::kMutedText);
    incompleteUploadLabel_->setNumberOfLines(0);
    incompleteUploadLabel_->setText(platform::localizedString("notification24"));
    fitLabel(*incompleteUploadLabel_);
    page.addSubview(incompleteUploadLabel_);

    const double top = std::floor(y + incompleteUploadLabel_->frame().height() + 15);
    uploadRetryButton_ =
        placeUploadControl(page, top, "btn_details_RELOAD_", "Tap to retry", !screen_.isRetryAwaitingStatus(),
                           [this](platform::Control& pressed) { screen_.retry(&pressed); });
    return std::floor(top + kUploadControlSide + 15);
}

}  // namespace lumora
