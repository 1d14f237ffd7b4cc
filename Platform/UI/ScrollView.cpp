/*
 * Keeps the offset, content size and zoom of a scrolling view and reports their changes to a
 * delegate. Program moves, drags, status bar taps and zooms all end in moveTo, which alone writes
 * the offset, calls the subclass hook and then tells the delegate. The user's drags are held
 * within the content and its insets, while setContentOffset takes any offset. Zooming scales the
 * delegate's view, derives the content size from the unzoomed one and then brings the offset back
 * into range.
 */
#include "Platform/UI/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/ViewClassBuilder.h"

namespace platform {

namespace {
// The bound of 1e9 keeps the cast to an integer in range. Other values lose their trailing zeros:
// 12.500000 becomes 12.5.
std::string number(double v) {
    // Whole points print without decimals, which is what screens use.
    if (v == std::floor(v) && std::abs(v) < 1e9) return std::to_string(static_cast<long long>(v));
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    return s;
}
}  // namespace

void ScrollView::moveTo(Point offset) {
    // An unchanged offset returns here, so neither the hook nor the delegate hears of a move that
    // did not happen.
    if (offset.x == contentOffset_.x && offset.y == contentOffset_.y) return;
    contentOffset_ = offset;
    contentOffsetDidChange();
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    assertMainThread();
    // Holds the view for the whole call, since a delegate callback may let go of the last other
    // reference to it.
    auto self = weak_from_this().lock();
    moveTo(offset);
}

bool ScrollView::userScroll(double dx, double dy) {
    assertMainThread();
    if (!scrollEnabled_) return false;
    auto self = weak_from_this().lock();
    auto d = delegate();
    if (d) d->scrollViewWillBeginDragging(*this);
    const Size view = frame().size;
    // When the content is smaller than the view the upper bound falls below the lower one, and the
    // lower one wins: content of 100 in a view of 400 without insets stays at 0.
    auto clamp = [](double v, double lo, double hi) { return std::max(lo, std::min(v, std::max(lo, hi))); };
    Point target{clamp(contentOffset_.x + dx, -contentInset_.left,
                       contentSize_.width - view.width + contentInset_.right),
                 clamp(contentOffset_.y + dy, -contentInset_.top,
                       contentSize_.height - view.height + contentInset_.bottom)};
    moveTo(target);
    // The delegate is fetched again after every move, as a callback may have replaced or released
    // it.
    if ((d = delegate())) d->scrollViewDidEndDragging(*this, true);
    if (paging_) {
        Point page = contentOffset_;
        // With a view 320 wide and an offset of 500, 500 / 320 rounds to 2 and the page starts at
        // 640. If the content is only 800 wide, the clamp below brings that back to 480. The
        // insets play no part here.
        if (view.width > 0) page.x = std::round(page.x / view.width) * view.width;
        if (view.height > 0) page.y = std::round(page.y / view.height) * view.height;
        page.x = clamp(page.x, 0, contentSize_.width - view.width);
        page.y = clamp(page.y, 0, contentSize_.height - view.height);
        moveTo(page);
    }
    if ((d = delegate())) d->scrollViewDidEndDecelerating(*this);
    return true;
}

bool ScrollView::userScrollToTop() {
    assertMainThread();
    if (!scrollsToTop_ || !scrollEnabled_) return false;
    auto self = weak_from_this().lock();
    moveTo(Point{contentOffset_.x, -contentInset_.top});
    return true;
}

void ScrollView::setZoomScale(double scale, bool) {
    assertMainThread();
    auto self = weak_from_this().lock();
    auto d = delegate();
    auto zoomed = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    if (!zoomed || !std::isfinite(scale)) return;
    // Raising the upper bound to at least the minimum meets std::clamp's precondition when the
    // limits are set the wrong way round.
    const double target = std::clamp(scale, minZoom_, std::max(minZoom_, maxZoom_));
    // Refusing zero, negative and NaN targets keeps zoom_ above zero, which the divisions by it
    // below depend on.
    if (!(target > 0) || target == zoom_) return;
    // A content size set since the last zoom is the content at that zoom.
    if (contentSize_ != Size{unzoomedContentSize_.width * zoom_, unzoomedContentSize_.height * zoom_})
        unzoomedContentSize_ = {contentSize_.width / zoom_, contentSize_.height / zoom_};
    // The renderer scales a view about its centre: the centre moves so the
    // scaled view still starts where its top-left corner stood.
    const Rect at = zoomed->frame();
    const double was = zoomed->transform().scaleX;
    // The frame is taken as the unscaled box. For a box of 100 at 0 going from scale 1 to 2, the
    // corner is 50 - 50 = 0 and the new centre 0 + 100 = 100, so the scaled view again starts at
    // 0.
    const Point corner{at.midX() - was * at.width() / 2, at.midY() - was * at.height() / 2};
    zoomed->setTransform(ViewTransform::scale(target, target));
    zoomed->setCenter(Point{corner.x + target * at.width() / 2, corner.y + target * at.height() / 2});
    zoom_ = target;
    // Zoom and content size are set before the move, so the clamp uses the new size and a
    // did-scroll callback already sees both.
    contentSize_ = {unzoomedContentSize_.width * target, unzoomedContentSize_.height * target};
    // Zooming out may leave the offset past the content's end.
    const Size view = frame().size;
    auto clamp = [](double v, double lo, double hi) { return std::max(lo, std::min(v, std::max(lo, hi))); };
    moveTo(Point{
        clamp(contentOffset_.x, -contentInset_.left, contentSize_.width - view.width + contentInset_.right),
        clamp(contentOffset_.y, -contentInset_.top,
              contentSize_.height - view.height + contentInset_.bottom)});
    if ((d = delegate())) d->scrollViewDidZoom(*this);
}

bool ScrollView::userPinch(double factor) {
    assertMainThread();
    auto d = delegate();
    // Equal limits mean the view does not zoom. A pinch at a limit still returns true, though the
    // scale stays and no did-zoom follows.
    if (!d || !d->viewForZoomingInScrollView(*this) || minZoom_ >= maxZoom_) return false;
    if (!std::isfinite(factor) || factor <= 0) return false;
    setZoomScale(zoom_ * factor, false);
    return true;
}

std::string ScrollView::describeContent() const {
    std::string out = " (content " + number(contentSize_.width) + "x" + number(contentSize_.height) +
                      ", offset " + number(contentOffset_.x) + "," + number(contentOffset_.y) + ")";
    if (zoom_ != 1) out += " (zoom " + number(zoom_) + ")";
    if (paging_) out += " (paging)";
    if (!horizontalIndicator_ && !verticalIndicator_) out += " (no indicators)";
    if (!scrollEnabled_) out += " (fixed)";
    return out;
}

void ScrollView::registerInterfaceClass(ViewClassRegistry& registry) {
    ViewClassBuilder<ScrollView>("ScrollView", "View")
        .boolean("pagingEnabled", &ScrollView::setPagingEnabled)
        .boolean("scrollEnabled", &ScrollView::setScrollEnabled)
        .boolean("showsHorizontalScrollIndicator", &ScrollView::setShowsHorizontalScrollIndicator)
        .boolean("showsVerticalScrollIndicator", &ScrollView::setShowsVerticalScrollIndicator)
        .boolean("scrollsToTop", &ScrollView::setScrollsToTop)
        .size("contentSize", &ScrollView::setContentSize)
        .registerIn(registry);
}

}  // namespace platform
