/*
 * Shows and hides a loading overlay made of a spinner above a text, and sizes the overlay to that
 * text. startLoading and stop fade the alpha in opposite directions, and loading_ decides between
 * them when they overlap: the end of a fade-out hides the view only if no start came after it. The
 * label and spinner are made anew at each start that takes effect.
 */
#include "App/Kit/Widgets/SearchLoadingView.h"

#include "App/Kit/Helpers/InterfaceHelper.h"
#include "Platform/UI/ViewClassBuilder.h"

namespace lumora {

using platform::Color;
using platform::Rect;
using platform::View;

SearchLoadingView::SearchLoadingView() = default;

void SearchLoadingView::registerInterfaceClass() {
    platform::ViewClassBuilder<SearchLoadingView>("SearchLoadingView", "View")
        .registerIn(platform::ViewClassRegistry::shared());
}

void SearchLoadingView::awakeFromInterface() {
    setBackgroundColor(Color{0, 0, 0, 102});  // black at 0.4
    // Hidden and transparent both matter: startLoading unhides the view at once, and the alpha of
    // 0 gives its fade a start.
    setHidden(true);
    setAlpha(0);
    loading_ = false;
}

void SearchLoadingView::startLoading(const std::string& text) {
    if (loading_) return;
    setHidden(false);
    // Set before the running animations are removed, so that if a fade-out's completion runs then,
    // it finds loading_ true and leaves the view showing.
    loading_ = true;
    removeAllAnimations();
    View::animateWithDuration(kFadeSeconds, [this] { setAlpha(1); });
    rebuildContent(text);
}

void SearchLoadingView::rebuildContent(const std::string& text) {
    // The last run's label and spinner stay in place after stop, so they are taken out here or
    // they would lie under the new ones.
    if (label_) label_->removeFromSuperview();
    if (loadingIndicator_) loadingIndicator_->removeFromSuperview();

    label_ = std::make_shared<platform::Label>(Rect::make(25, 92, 150, 80));
    label_->setNumberOfLines(0);
    label_->setTextAlignment(platform::TextAlignment::Center);
    label_->setTextColor(Color::fromRgb(230, 230, 230));
    label_->setBold(true);
    label_->setFontSize(16);
    label_->setBackgroundColor(Color{0, 0, 0, 0});
    label_->setText(text);
    label_->setFrame(InterfaceHelper::adjustUILabelHeightWithMax(*label_, 80));
    addSubview(label_);

    loadingIndicator_ =
        std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::WhiteLarge);
    const platform::Size spinner = loadingIndicator_->sizeThatFits({});
    loadingIndicator_->setFrame(
        Rect::make(frame().width() / 2 - spinner.width / 2, 25, spinner.width, spinner.height));
    addSubview(loadingIndicator_);
    loadingIndicator_->startAnimating();

    Rect f = frame();
    // The height follows the text: a label ending at 132 makes the overlay 132 + 25 = 157 high,
    // while its width stays as it was.
    f.size.height = label_->frame().maxY() + 25;
    setFrame(f);
    setCornerRadius(8);
}

void SearchLoadingView::stop() {
    removeAllAnimations();
    if (loadingIndicator_) loadingIndicator_->stopAnimating();
    // Held weakly, so a fade still running does not keep a removed overlay alive.
    std::weak_ptr<View> weak = weak_from_this();
    platform::AnimationOptions fade{"hideLoading", kFadeSeconds, 0, platform::AnimationCurve::EaseInOut};
    View::animate(
        fade, [this] { setAlpha(0); },
        [weak](bool) {
            auto self = std::static_pointer_cast<SearchLoadingView>(weak.lock());
            if (self && !self->loading_) self->setHidden(true);
        });
    loading_ = false;
}

}  // namespace lumora
