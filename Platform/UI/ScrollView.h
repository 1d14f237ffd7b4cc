#pragma once

#include <memory>
#include <string>

#include "Platform/UI/View.h"

namespace platform {

class ViewClassRegistry;

class ScrollView;

// What a scroll view tells about scrolling. Every member has a default.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    // The subview that pinching scales; nothing: the view does not zoom.
    virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) { return nullptr; }
    virtual void scrollViewDidZoom(ScrollView&) {}
};

// A window onto content larger than itself. There is no momentum on the
// headless screen: a user's drag (userScroll) moves the content at once,
// with the device's callbacks in the device's order, and a paging view then
// settles on the nearest page before deceleration ends.
class ScrollView : public View {
public:
    ScrollView() = default;
    explicit ScrollView(Rect frame) : View(frame) {}
    std::string className() const override { return "ScrollView"; }
    // Makes files able to name the class and set its properties.
    static void registerInterfaceClass(ViewClassRegistry& registry);

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size) { contentSize_ = size; }
    Point contentOffset() const { return contentOffset_; }
    // The program's move (not clamped, as on the device); tells the
    // delegate it scrolled when the offset changed.
    void setContentOffset(Point offset, bool animated = false);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets insets) { contentInset_ = insets; }

    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool on) { paging_ = on; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    bool showsHorizontalScrollIndicator() const { return horizontalIndicator_; }
    void setShowsHorizontalScrollIndicator(bool on) { horizontalIndicator_ = on; }
    bool showsVerticalScrollIndicator() const { return verticalIndicator_; }
    void setShowsVerticalScrollIndicator(bool on) { verticalIndicator_ = on; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool on) { scrollsToTop_ = on; }
    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }

    // Zooming: the delegate's view for zooming is scaled by zoomScale (its
    // transform, which turns and scales about the centre: the view's centre
    // moves with the scale so that it grows from where its top-left corner
    // stood) and the content size is the unzoomed one times the scale. The
    // scale is kept between the minimum and the maximum (both 1 by default:
    // no zoom); without a view for zooming nothing zooms.
    double minimumZoomScale() const { return minZoom_; }
    void setMinimumZoomScale(double s) { minZoom_ = s; }
    double maximumZoomScale() const { return maxZoom_; }
    void setMaximumZoomScale(double s) { maxZoom_ = s; }
    double zoomScale() const { return zoom_; }
    // The program's zoom; tells the delegate it zoomed when the scale changed.
    void setZoomScale(double scale, bool animated = false);
    // The user's pinch by a factor of the present scale; false when the view
    // does not zoom (no view for zooming, or minimum equals maximum).
    bool userPinch(double factor);

    // Not owned.
    void setDelegate(std::weak_ptr<ScrollViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }

    // The user's drag that moves the content by (dx, dy) points (positive:
    // towards the content's end): will-begin-dragging, the offset kept
    // within the content, did-scroll, did-end-dragging; a paging view then
    // settles on the nearest page (did-scroll when it moved) and deceleration
    // ends. False when scrolling is off.
    bool userScroll(double dx, double dy);
    // A tap on the status bar: back to the top when scrollsToTop.
    bool userScrollToTop();

protected:
    std::string describeContent() const override;
    // Called whenever the offset moved, by the program or by the user,
    // before the delegate hears of it: a subclass that shows only the part
    // of its content in view catches up here.
    virtual void contentOffsetDidChange() {}

private:
    void moveTo(Point offset);

    Size contentSize_;
    Point contentOffset_;
    EdgeInsets contentInset_;
    bool paging_ = false;
    bool scrollEnabled_ = true;
    bool horizontalIndicator_ = true;
    bool verticalIndicator_ = true;
    bool scrollsToTop_ = true;
    bool bounces_ = true;
    double minZoom_ = 1;
    double maxZoom_ = 1;
    double zoom_ = 1;
    Size unzoomedContentSize_;
    std::weak_ptr<ScrollViewDelegate> delegate_;
};

}  // namespace platform
