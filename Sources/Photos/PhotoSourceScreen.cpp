#include "Sources/Photos/PhotoSourceScreen.h"

#include <algorithm>
#include <cstdint>

#include "App/Kit/AppAdditions.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImagePickerController.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ProgressView.h"
#include "Sources/Model/LMFileManager.h"
#include "Sources/Model/PrintableContent.h"
#include "Sources/Photos/PhotoConversion.h"

namespace lumora {

using platform::Rect;

namespace {

// The banner's height as the photo screens show it.
constexpr double kPhotoBannerHeight = 40;

}  // namespace

PhotoSourceScreen::PhotoSourceScreen(std::string interfaceName)
    : PluginViewController(std::move(interfaceName)) {}

PhotoSourceScreen::~PhotoSourceScreen() = default;

void PhotoSourceScreen::viewWillAppear(bool animated) {
    PluginViewController::viewWillAppear(animated);
    run_->noteAppeared(selfAs<PhotoSourceScreen>());
    // The run of the source goes on whichever photo screen comes on view.
    if (run_->converting()) carryRun();
}

void PhotoSourceScreen::viewDidDisappear(bool animated) {
    PluginViewController::viewDidDisappear(animated);
    if (!run_->converting() || run_->carrier().get() != this) return;
    // Gone from view while another photo screen stays (a tablet's pane
    // cleared beside the albums): the run's banner goes there. With none on
    // view (the camera over this one) it stays, and comes back with it.
    const auto screens = run_->screens();
    for (auto it = screens.rbegin(); it != screens.rend(); ++it) {
        if (it->get() != this && (*it)->isInWindowHierarchy()) {
            (*it)->carryRun();
            return;
        }
    }
}

void PhotoSourceScreen::carryRun() {
    auto self = selfAs<PhotoSourceScreen>();
    const auto& banner = run_->banner();
    if (run_->carrier() != self || !banner->visible()) {
        banner->setDelegate(weakSelf<PhotoSourceScreen>());
        banner->showTypeWithTimerDelegateShowView(platform::localizedString("hint14"),
                                                  NotificationViewType::Progress, false,
                                                  weakSelf<PhotoSourceScreen>(), view());
        // Shown again, the bar starts from nothing: it takes up where the
        // run is.
        if (auto bar = banner->progressView()) bar->setProgress(run_->progress());
    }
    run_->setCarrier(std::move(self));
    setBarButtonsEnabled(false);
}

std::size_t PhotoSourceScreen::selectedCount() {
    auto* selection = selectionForPrinting();
    return selection ? selection->size() : 0;
}

void PhotoSourceScreen::updatePrintButton() {
    // Not while a run converts or the camera's picture is on its way: each
    // gives the button back when it ends.
    if (auto& right = navigationItem().rightBarButtonItem)
        right->setEnabled(selectedCount() > 0 && !run_->converting() && !loadingTakePicture_);
}

void PhotoSourceScreen::createSelectedPicturesCountViewOnElementScoreLabelIsPhotoPlugin(
    platform::View& view, platform::ImageView& banner, platform::Label& scoreLabel, bool isPhotoPlugin) {
    auto frame = banner.frame();
    frame.origin = {0, view.bounds().height() + 1};
    banner.setFrame(frame);
    if (isPhotoPlugin &&
        platform::ImagePickerController::isSourceTypeAvailable(platform::ImagePickerSourceType::Camera)) {
        banner.setUserInteractionEnabled(true);
        auto camera = std::make_shared<platform::Button>(Rect::make(0, 0, 60, 40));
        camera->setBackgroundImageForState(platform::ResizableImage::named("image_selected_BKG_N"),
                                           platform::ControlStateNormal);
        camera->setBackgroundImageForState(platform::ResizableImage::named("image_selected_BKG_P"),
                                           platform::ControlStateHighlighted);
        camera->setTag(kCameraButtonTag);
        camera->setAccessibilityLabel("Camera");
        banner.addSubview(camera);
    }
    const double o = isPhotoPlugin ? 3 : 0;
    auto total = std::make_shared<platform::Label>();
    total->setText(platform::localizedString("Total selected:"));
    total->setTextColor(platform::Color::fromRgb(255, 255, 255));
    total->setFontSize(12);
    total->setBackgroundColor(std::nullopt);
    total->sizeToFit();
    const double width = total->frame().width();
    const double x = view.bounds().width() / 2 - width / 2;
    total->setFrame(Rect::make(x, o + 10, width, total->frame().height()));
    auto picture = std::make_shared<platform::ImageView>(Rect::make(x - 18, o + 11, 13, 13));
    picture->setImageNamed("image_selected_");
    scoreLabel.setFrame(Rect::make(x + width + 5, o + 8, 60, 18));
    scoreLabel.setBold(true);
    scoreLabel.setFontSize(14);
    scoreLabel.setTextColor(platform::Color::fromRgb(255, 255, 255));
    scoreLabel.setBackgroundColor(std::nullopt);
    scoreLabel.setTextAlignment(platform::TextAlignment::Left);
    banner.addSubview(total);
    banner.addSubview(picture);
    banner.addSubview(scoreLabel.shared_from_this());
}

void PhotoSourceScreen::updateSelectedCount(bool create) {
    auto root = view();
    if (create && !totalSelectedView_) {
        totalSelectedView_ = std::make_shared<platform::ImageView>(
            Rect::make(0, 0, root->bounds().width(), kPhotoBannerHeight));
        totalSelectedView_->setImageNamed("image_selected_BKG_large_");
        totalSelectedView_->setTag(kCountBannerTag);
        totalSelectedView_->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
        scoreLabel_ = std::make_shared<platform::Label>();
        root->addSubview(totalSelectedView_);
        createSelectedPicturesCountViewOnElementScoreLabelIsPhotoPlugin(*root, *totalSelectedView_,
                                                                        *scoreLabel_, true);
        // The band directly above the banner's shown place, as tall as a
        // notice, so that a notice rises whole from behind the banner.
        const auto banner = totalSelectedView_->frame();
        totalSelectedNotification_ = std::make_shared<platform::View>(Rect::make(
            banner.minX(), banner.minY() - banner.height() - kNoticeHeight, banner.width(), kNoticeHeight));
        totalSelectedNotification_->setUserInteractionEnabled(false);
        totalSelectedNotification_->setClipsToBounds(true);
        root->addSubview(totalSelectedNotification_);
    }
    updatePrintButton();
    if (!totalSelectedView_) return;
    scoreLabel_->setText(std::to_string(selectedCount()));
    platform::AnimationOptions options;
    options.name = "scoreLabel";
    options.duration = 0.2;
    platform::View::animate(options, [&] { layoutContent(); });
    root->bringSubviewToFront(totalSelectedView_.get());
    // A run's banner stays above it, its bar and its Cancel in sight.
    if (const auto& banner = run_->banner(); run_->converting() && run_->carrier().get() == this)
        root->bringSubviewToFront(banner->view().get());
}

void PhotoSourceScreen::layoutContent() {
    auto root = view();
    double bottom = root->bounds().height();
    if (totalSelectedView_) {
        auto frame = totalSelectedView_->frame();
        frame.origin = {0, bottom - frame.height()};
        frame.size.width = root->bounds().width();
        totalSelectedView_->setFrame(frame);
        bottom = frame.minY();
        if (totalSelectedNotification_) {
            totalSelectedNotification_->setFrame(
                Rect::make(0, frame.minY() - kNoticeHeight, frame.width(), kNoticeHeight));
        }
    }
    // The content starts below the bars that lie over the screen.
    if (auto above = viewAboveBanner()) {
        const double top = topLayoutGuideLength();
        above->setFrame(Rect::make(0, top, root->bounds().width(), std::max(0.0, bottom - top)));
    }
}

void PhotoSourceScreen::viewWillLayoutSubviews() {
    PluginViewController::viewWillLayoutSubviews();
    layoutContent();
}

std::shared_ptr<platform::View> PhotoSourceScreen::noticeHost() {
    // A tablet's grid has no banner to rise from: notices take the bottom of
    // the screen's view.
    return totalSelectedNotification_ ? totalSelectedNotification_ : view();
}

void PhotoSourceScreen::showExceedsLimitNotification() {
    const auto text = platform::formatString(platform::localizedString("notification70"),
                                             static_cast<int>(kSelectionLimit));
    NotificationView::showNotificationTypeWithTimerDelegateShowView(text, NotificationViewType::Information,
                                                                    true, {}, noticeHost());
}

std::shared_ptr<platform::ActionSheet> PhotoSourceScreen::actionSheetForImageQuality() {
    return std::make_shared<platform::ActionSheet>(
        platform::localizedString("hint0"), weakSelf<PhotoSourceScreen>(),
        platform::localizedString("Cancel"), std::nullopt,
        std::vector<std::string>{platform::localizedString("High"), platform::localizedString("Medium"),
                                 platform::localizedString("Low")});
}

void PhotoSourceScreen::selectImageQuality() {
    // One run at a time for the whole source.
    if (run_->converting()) return;
    qualitySheet_ = actionSheetForImageQuality();
    if (!qualitySheet_) return;
    // The source's own question: covered with it, and gone with it.
    qualitySheet_->setScreen(selfAs<platform::ViewController>());
    showQualitySheet(qualitySheet_);
}

void PhotoSourceScreen::actionSheetDidDismissWithButtonIndex(platform::ActionSheet& sheet, int buttonIndex) {
    if (&sheet == qualitySheet_.get()) qualitySheet_.reset();
    // A sheet cannot bring back a run that was cancelled and still ends.
    if (run_->converting()) return;
    run_->running()->store(true);
    // Cancel (3) and a dismissal without a button (-1) start nothing.
    const auto index = static_cast<std::uint32_t>(buttonIndex);
    if (index >= 3) return;
    startConversion(kQualities[index]);
}

void PhotoSourceScreen::setBarButtonsEnabled(bool on) {
    if (auto& left = navigationItem().leftBarButtonItem) left->setEnabled(on);
    if (auto& right = navigationItem().rightBarButtonItem) right->setEnabled(on);
}

void PhotoSourceScreen::restoreBarButtons() {
    // The camera's flow and a print run each hold the buttons off; whichever
    // ends last gives them back.
    if (run_->converting() || loadingTakePicture_) return;
    if (auto& left = navigationItem().leftBarButtonItem) left->setEnabled(true);
    updatePrintButton();
}

void PhotoSourceScreen::startConversion(float quality) {
    auto* selection = selectionForPrinting();
    if (run_->converting() || !selection || selection->empty()) return;
    run_->setConverting(true);
    run_->setProgress(0);

    auto root = view();
    overlay_ = std::make_shared<platform::View>(conversionOverlayFrame());
    overlay_->setBackgroundColor(platform::Color::fromRgb(0, 0, 0));
    overlay_->setAlpha(0.5);
    root->addSubview(overlay_);
    spinner_ =
        std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::WhiteLarge);
    spinner_->sizeToFit();
    spinner_->setCenter(overlay_->center());
    root->addSubview(spinner_);
    spinner_->startAnimating();
    // In the screen's own view, above the dimming, where its Cancel takes
    // the user's tap.
    carryRun();

    // The camera stays usable while the run goes on: the run converts the
    // selection as it stands now.
    std::vector<std::shared_ptr<platform::Asset>> photos;
    photos.reserve(selection->size());
    for (const auto& item : *selection) photos.push_back(item.asset);

    // The run keeps the screen until its end step, whose handler holds it;
    // the last hold is let go on the main thread when the result lands.
    background_.run(
        "photo conversion",
        [this, token = background_.token(), photos = std::move(photos), quality,
         running = run_->running()](const BackgroundAction::Token&) {
            return PhotoConversion::convert(photos, quality, *running, [this, token](double fraction) {
                token.post([this, fraction] { percentUpdate(fraction); });
            });
        },
        [this, keep = selfAs<PhotoSourceScreen>()](PhotoConversion::Outcome outcome) {
            endConversion(std::move(outcome.items), outcome.failed);
        },
        // A run that broke off ends as a failed one: the screen is not left
        // dimmed.
        [this, keep = selfAs<PhotoSourceScreen>()](const std::string&) { endConversion({}, true); });
}

void PhotoSourceScreen::endConversion(std::vector<std::shared_ptr<PrintableContent>> items, bool failed) {
    run_->setConverting(false);
    if (spinner_) {
        spinner_->stopAnimating();
        spinner_->removeFromSuperview();
        spinner_.reset();
    }
    run_->banner()->close();
    if (overlay_) {
        overlay_->removeFromSuperview();
        overlay_.reset();
    }
    restoreBarButtons();
    for (const auto& screen : run_->screens()) screen->restoreBarButtons();
    auto host = resultHost();
    if (failed) {
        host->whenShown([screen = host.get()] {
            NotificationView::showNotificationTypeWithTimerDelegateShowView(
                platform::localizedString("notification89"), NotificationViewType::Error, true, {},
                screen->noticeHost());
        });
        return;
    }
    if (!run_->running()->load()) {
        // Cancelled by the person, what was written stays for the clean-up
        // of unused job files; ended because the source went, it goes now.
        if (host->standing() == Standing::Gone) {
            for (const auto& item : items) LMFileManager::discardStoredFile(item->url());
            platform::Log::info(platform::LogCategory::App,
                                "Photos: the source has gone; the " + std::to_string(items.size()) +
                                    " photo(s) its run wrote are removed with their job folders");
        }
        return;
    }
    // The print entry acts for the screen on view: on a tablet the printer
    // selection is a sheet over this source, which the dashboard beneath the
    // split view could not present.
    AppAdditions::printMultipleContentSource(*host, std::move(items), kContentSource);
}

std::shared_ptr<PhotoSourceScreen> PhotoSourceScreen::resultHost() {
    // The photo screen on view, the run's carrier first (a tablet shows two).
    const auto carrier = run_->carrier();
    if (carrier && carrier->standing() == Standing::Shown) return carrier;
    const auto screens = run_->screens();
    for (const auto& screen : screens)
        if (screen->standing() == Standing::Shown) return screen;
    // None (a job's details or the camera over the source): the one on
    // view last that is still on its stack, where the person comes back.
    for (auto it = screens.rbegin(); it != screens.rend(); ++it)
        if ((*it)->standing() != Standing::Gone) return *it;
    return selfAs<PhotoSourceScreen>();
}

void PhotoSourceScreen::endWorkOfGoneScreen() {
    if (!run_->converting() || !run_->running()->load()) return;
    // The run is the source's: it ends once no screen of the source is left
    // on its stack (a tablet's home takes both panes).
    for (const auto& screen : run_->screens())
        if (screen->standing() != Standing::Gone) return;
    run_->running()->store(false);
    platform::Log::info(platform::LogCategory::App,
                        "Photos: the source has gone; its print run is cancelled");
}

void PhotoSourceScreen::percentUpdate(double fraction) {
    // Taken from under a job's details (home on a phone), the source hears
    // nothing else: the run stops at its next photo.
    if (standing() == Standing::Gone) endWorkOfGoneScreen();
    run_->setProgress(static_cast<float>(fraction));
    if (auto bar = run_->banner()->progressView()) bar->setProgress(static_cast<float>(fraction));
}

void PhotoSourceScreen::onCancel() {
    run_->running()->store(false);
}

}  // namespace lumora
