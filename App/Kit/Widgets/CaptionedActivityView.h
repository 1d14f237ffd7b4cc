#pragma once

#include <memory>
#include <string>

#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

namespace lumora {

// The in-page spinner with a caption: a black view whose spinner and
// caption stay hidden until startAnimating.
class CaptionedActivityView : public platform::View {
public:
    static constexpr int kSpinnerTag = 101;

    explicit CaptionedActivityView(platform::Rect frame);
    std::string className() const override { return "CaptionedActivityView"; }

    std::shared_ptr<platform::Label> labelActivity() const { return labelActivity_; }
    std::shared_ptr<platform::ActivityIndicatorView> activityIndicator() const { return activityIndicator_; }

    // Shows the spinner turning and the caption with `text`.
    void startAnimating(const std::string& text);
    // Hides both; the caption is emptied.
    void stopAnimating();

private:
    std::shared_ptr<platform::Label> labelActivity_;
    std::shared_ptr<platform::ActivityIndicatorView> activityIndicator_;
};

}  // namespace lumora
