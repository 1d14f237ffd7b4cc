/*
 * Keeps a spinner's running state and its hidden flag in step: starting and stopping change both
 * while hidesWhenStopped_ is on, and only the running state while it is off. Interface files reach
 * the same methods through the registered properties.
 */
#include "Platform/UI/ActivityIndicatorView.h"

#include "Platform/UI/ViewClassBuilder.h"

namespace platform {

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style) : style_(style) {
    // Needs style_, which the initializer list has already set: the large style makes a frame of
    // 37 x 37 at the origin.
    setFrame(Rect{{0, 0}, sizeThatFits({})});
    // A new spinner is stopped and hides when stopped, so it has to begin hidden.
    setHidden(true);
    setUserInteractionEnabled(false);
}

// Keeps the frame it is given, whatever size the style would ask for.
ActivityIndicatorView::ActivityIndicatorView(Rect frame)
    : View(frame), style_(ActivityIndicatorStyle::White) {
    setHidden(true);
    setUserInteractionEnabled(false);
}

void ActivityIndicatorView::startAnimating() {
    animating_ = true;
    if (hidesWhenStopped_) setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool on) {
    hidesWhenStopped_ = on;
    // Turning the setting off does not bring back a spinner already hidden.
    if (on && !animating_) setHidden(true);
}

Size ActivityIndicatorView::sizeThatFits(Size) const {
    return style_ == ActivityIndicatorStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicatorView::registerInterfaceClass(ViewClassRegistry& registry) {
    ViewClassBuilder<ActivityIndicatorView>("ActivityIndicatorView", "View")
        .boolean("hidesWhenStopped", &ActivityIndicatorView::setHidesWhenStopped)
        .boolean("animating",
                 [](ActivityIndicatorView& spinner, bool on) {
                     // One property stands for two methods, so a file can state the running state
                     // as a boolean.
                     if (on)
                         spinner.startAnimating();
                     else
                         spinner.stopAnimating();
                 })
        .choice<ActivityIndicatorStyle>("style",
                                        {{"white", ActivityIndicatorStyle::White},
                                         {"whiteLarge", ActivityIndicatorStyle::WhiteLarge},
                                         {"gray", ActivityIndicatorStyle::Gray}},
                                        &ActivityIndicatorView::setStyle)
        .registerIn(registry);
}

}  // namespace platform
