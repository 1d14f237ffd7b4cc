/*
 * Places a caption and a spinner on a black view and toggles the two together. Both are positioned
 * once, from the frame given to the constructor, and start out hidden.
 */
#include "App/Kit/Widgets/CaptionedActivityView.h"

namespace lumora {

using platform::Color;
using platform::Rect;

CaptionedActivityView::CaptionedActivityView(Rect frame)
    : View(frame),
      labelActivity_(std::make_shared<platform::Label>()),
      activityIndicator_(
          std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::White)) {
    setBackgroundColor(Color{0, 0, 0, 255});
    const double w = frame.width();
    const double h = frame.height();

    // For a 320 by 480 frame the caption starts at y 225 and the spinner spans y 205 to 230. They
    // overlap by five points, and the caption's clear background and the later-added spinner keep
    // both visible.
    labelActivity_->setFrame(Rect::make(0, h / 2 - 15, w, 40));
    labelActivity_->setTextAlignment(platform::TextAlignment::Center);
    labelActivity_->setNumberOfLines(2);
    labelActivity_->setTextColor(Color{255, 255, 255, 255});
    labelActivity_->setBackgroundColor(Color{0, 0, 0, 0});
    labelActivity_->setHidden(true);
    addSubview(labelActivity_);

    activityIndicator_->setFrame(Rect::make(w / 2 - 10, h / 2 - 35, 25, 25));
    activityIndicator_->setTag(kSpinnerTag);
    activityIndicator_->startAnimating();
    activityIndicator_->setHidden(true);
    addSubview(activityIndicator_);
}

// May be called again while running to change the caption.
void CaptionedActivityView::startAnimating(const std::string& text) {
    activityIndicator_->setHidden(false);
    activityIndicator_->startAnimating();
    labelActivity_->setText(text);
    labelActivity_->setHidden(false);
}

void CaptionedActivityView::stopAnimating() {
    activityIndicator_->setHidden(true);
    activityIndicator_->stopAnimating();
    labelActivity_->setText("");
    labelActivity_->setHidden(true);
}

}  // namespace lumora
