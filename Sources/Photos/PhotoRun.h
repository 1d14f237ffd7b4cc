#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "App/Kit/Widgets/NotificationView.h"

namespace lumora {

class PhotoSourceScreen;

// The print run of the photo source as a whole: the album list makes it and
// hands it to every grid it opens, so that one run at a time converts the
// one selection, whichever screen started it, and the run's progress banner
// shows on whichever of those screens is on view. The screens do the
// showing; this keeps what they share. Main thread, but for `running`.
class PhotoRun {
public:
    PhotoRun();

    // Set when the quality sheet is dismissed, cleared by the banner's
    // Cancel; the conversion's worker reads it before each photo.
    const std::shared_ptr<std::atomic<bool>>& running() const { return running_; }
    // From a run's start to its end step.
    bool converting() const { return converting_; }
    void setConverting(bool on) { converting_ = on; }

    // The progress banner with its Cancel, and how far the run is.
    const std::shared_ptr<NotificationView>& banner() const { return banner_; }
    float progress() const { return progress_; }
    void setProgress(float fraction) { progress_ = fraction; }

    // The screen whose view holds the banner now (the last one, after the
    // run's end).
    std::shared_ptr<PhotoSourceScreen> carrier() const { return carrier_.lock(); }
    void setCarrier(const std::shared_ptr<PhotoSourceScreen>& screen) { carrier_ = screen; }
    // A screen of the source came on view.
    void noteAppeared(const std::shared_ptr<PhotoSourceScreen>& screen);
    // The screens of the source that still live, the one on view last.
    std::vector<std::shared_ptr<PhotoSourceScreen>> screens() const;

private:
    std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(false);
    bool converting_ = false;
    float progress_ = 0;
    std::shared_ptr<NotificationView> banner_;
    std::weak_ptr<PhotoSourceScreen> carrier_;
    std::vector<std::weak_ptr<PhotoSourceScreen>> screens_;
};

}  // namespace lumora
