#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Graphics/Color.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/UI/Autoresizing.h"
#include "Platform/UI/Geometry.h"

namespace platform {

class ViewClassRegistry;
class LongPressGestureRecognizer;

class DrawContext;
class ViewController;

// How an animation eases; kept for the record (changes land at once).
enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

struct AnimationOptions {
    std::string name;       // for the record and for tests; may be empty
    double duration = 0.0;  // seconds
    double delay = 0.0;     // seconds
    AnimationCurve curve = AnimationCurve::EaseInOut;
};

// A rectangle on the headless screen, with its subviews in back-to-front
// order. Views are shared (std::shared_ptr): a view owns its subviews, and
// its superview link is a plain pointer that the superview clears when it
// lets the view go or is destroyed.
//
// Threads: every view, control and screen of this layer is used on the main
// thread only (checked with an assertion in debug builds). Work from other
// threads reaches the screens through dispatchAsyncMain.
class View : public std::enable_shared_from_this<View> {
public:
    View();
    explicit View(Rect frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // The class name that describe() prints and interface files use.
    virtual std::string className() const { return "View"; }
    // Makes files able to name the class and set its properties.
    static void registerInterfaceClass(ViewClassRegistry& registry);

    Rect frame() const { return frame_; }
    void setFrame(Rect frame);
    Rect bounds() const { return Rect{{0, 0}, frame_.size}; }
    Point center() const { return frame_.center(); }
    void setCenter(Point c);

    // Subviews, back to front.
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    View* superview() const { return superview_; }
    // Adding a view that has another superview moves it; adding it to its
    // own superview brings it to the front. A view cannot contain itself
    // (directly or through its subviews): that is ignored.
    void addSubview(std::shared_ptr<View> view);
    void insertSubviewAtIndex(std::shared_ptr<View> view, std::size_t index);
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    void removeFromSuperview();
    bool isDescendantOfView(const View* view) const;
    // A view laid in front on one of `owner`'s superviews rather than on
    // `owner` itself (a banner a screen shows, laid over the older banners
    // its containers hold, so that the newest stands in front): it belongs
    // to `owner` all the same. When `owner`, or a view it lies in, leaves
    // the view this one lies on, this one goes into `owner`, where it lay
    // over it, as if it had been added there. Nothing: a view of the view
    // it lies on. A view that leaves its superview is laid for nobody.
    void setLaidOverFor(const std::shared_ptr<View>& owner) { laidOverFor_ = owner; }
    std::shared_ptr<View> laidOverFor() const { return laidOverFor_.lock(); }

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);  // clamped to 0..1
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool on) { userInteractionEnabled_ = on; }
    std::optional<Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color);
    ViewTransform transform() const { return transform_; }
    void setTransform(ViewTransform t);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r) { cornerRadius_ = r; }
    // A background that repeats an image (a pattern colour), named as the
    // resources name images; it lies under the background colour's place.
    const std::optional<std::string>& backgroundPatternImage() const { return backgroundPattern_; }
    void setBackgroundPatternImage(std::optional<std::string> imageName) {
        backgroundPattern_ = std::move(imageName);
    }
    // While a touch is on an exclusive-touch view, no other view takes one
    // (ScreenInput::tapTogether honours it).
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool on) { exclusiveTouch_ = on; }
    // Whether subviews are cut at this view's bounds (rounded by the corner
    // radius). Off by default, as on the device.
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool on) { clipsToBounds_ = on; }
    // A line drawn inside the bounds, over the content and the subviews.
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w) { borderWidth_ = w > 0 ? w : 0; }
    std::optional<Color> borderColor() const { return borderColor_; }
    void setBorderColor(std::optional<Color> c) { borderColor_ = c; }

    // Paints what this view shows of its own, in its bounds (0,0 at the
    // top left, in points). The renderer (Render/Renderer.h) has already
    // applied the transform, alpha and clip and filled the background, and
    // paints the subviews afterwards; a class that shows more overrides
    // this (the drawing code lives in Render/).
    virtual void draw(DrawContext& context) const;
    // Paints what this view shows above its subviews (a table row's
    // accessory stays in front of a background picture added as a subview).
    virtual void drawOver(DrawContext& context) const {}

    // The label set with setAccessibilityLabel, else the view's own text
    // (a button's title, a label's text, a cell's text), else "".
    std::string accessibilityLabel() const;
    void setAccessibilityLabel(std::optional<std::string> label) { accessibilityLabel_ = std::move(label); }

    // This view when its tag matches, else the first match among the
    // subviews, depth first, back to front.
    View* viewWithTag(int tag);

    // The screen whose view this is or holds it, nearest first: the screen
    // that a view inside a page acts for (a panel finds its host's
    // navigation with it). Nothing for a view outside every screen.
    std::shared_ptr<ViewController> enclosingViewController() const;

    // Visible: not hidden and not fully transparent. Shown: visible, and so
    // is every superview.
    bool isVisible() const { return !hidden_ && alpha_ > 0.0; }
    bool isShown() const;

    // One line per visible view, this one first, each indented two spaces
    // per level: `ClassName "content" #tag [accessibility label] (flags)`.
    // Hidden views and their subviews are left out; a secure text field
    // never prints its text. With `drawn`, a view it refuses is left out
    // too, unless one of its subviews is listed (a container of no size
    // whose subviews reach outside it): the description of what a person
    // sees.
    using DescribeFilter = std::function<bool(const View&)>;
    std::string describe(const DescribeFilter& drawn = {}) const;

    // What a tap does. Controls, cells and text fields have their own; a
    // plain view does what its tap handler says (our stand-in for a tap
    // gesture recogniser). Returns whether the tap did anything.
    void setTapHandler(std::function<void()> handler) { tapHandler_ = std::move(handler); }
    virtual bool acceptsTap() const { return static_cast<bool>(tapHandler_); }
    virtual bool handleTap();

    // A finger's touch on this view, step by step (ScreenInput::touchDown,
    // touchMove, touchUp): a view that handlesTouches() hears them in
    // place of a tap; nothing by default. A tap on such a view is a touch
    // that begins and ends at once.
    virtual bool handlesTouches() const { return false; }
    virtual void touchesBegan() {}
    virtual void touchesMoved() {}
    virtual void touchesEnded() {}
    virtual void touchesCancelled() {}
    // Recognisers that watch this view's touches (held by the view).
    void addGestureRecognizer(std::shared_ptr<LongPressGestureRecognizer> recognizer);
    const std::vector<std::shared_ptr<LongPressGestureRecognizer>>& gestureRecognizers() const {
        return recognizers_;
    }

    // Autoresizing: when this view's size changes and it autoresizes its
    // subviews (the default), each subview moves and stretches at once as
    // its mask says (autoresizedFrame); the default mask (none) keeps a
    // subview's frame.
    std::uint32_t autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(std::uint32_t mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }

    // Layout. A view whose size or subviews changed needs layout (a new view
    // does too); layoutIfNeeded runs layoutSubviews on each view of the tree
    // that needs it, a superview before its subviews. A screen's view lays
    // out through its screen (ViewController::layoutViewIfNeeded), which
    // hears of it before and after.
    virtual void layoutSubviews() {}
    // Called on each view an interface file made, once the whole file is
    // built and the owner's outlets and actions are bound (subviews before
    // their superview), so a view can finish its own set-up over what the
    // file said.
    virtual void awakeFromInterface() {}
    void setNeedsLayout() { needsLayout_ = true; }
    bool needsLayout() const { return needsLayout_; }
    // This view or one below it needs layout; the views of another screen
    // inside it (a container's children) lay out with that screen and do not
    // count.
    bool needsLayoutInTree() const;
    void layoutIfNeeded();

    // The size the view would like within the given size (default: its
    // current size); sizeToFit applies it.
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();

    // Animation. The property changes made inside `animations` land at
    // once; the completion runs on the main run loop after delay + duration
    // on the runtime clock (so a test with the manual clock steps through
    // it), with finished = true, or sooner with finished = false when
    // removeAllAnimations is called on a view that the animation changed.
    // A completion never runs inside the call that started the animation.
    static void animateWithDuration(double seconds, const std::function<void()>& animations,
                                    std::function<void(bool finished)> completion = {});
    static void animate(const AnimationOptions& options, const std::function<void()>& animations,
                        std::function<void(bool finished)> completion = {});
    // Ends every running animation that changed this view.
    void removeAllAnimations();
    // Running animations that changed this view (the names, in start order).
    std::vector<std::string> runningAnimationNames() const;
    static std::size_t runningAnimationCount();

protected:
    // The part of the describe() line after the class name ("" or starting
    // with a space).
    virtual std::string describeContent() const { return {}; }
    // Whether describe() goes on into the subviews.
    virtual bool describesSubviews() const { return true; }
    virtual std::string defaultAccessibilityLabel() const { return {}; }
    // Called after the superview changed (nullptr: removed).
    virtual void didMoveToSuperview() {}
    // Setters of animatable properties report here.
    void noteAnimatableChange();

private:
    friend class ViewController;
    void describeInto(std::string& out, int depth, const DescribeFilter& drawn) const;
    void detachChild(const View* child);
    // Before this view leaves its superview: the views laid over it, or
    // over a view inside it, on the views it lies in go into their owners.
    void takeAlongLaidViews();
    // Runs layoutSubviews where needed, this view first; a subview that is
    // another screen's view goes through that screen.
    void layOutTree();
    // Tells the screen whose view this is that its size or place changed.
    void noteGeometryChange();

    Rect frame_;
    std::vector<std::shared_ptr<View>> subviews_;
    View* superview_ = nullptr;
    bool hidden_ = false;
    double alpha_ = 1.0;
    int tag_ = 0;
    bool userInteractionEnabled_ = true;
    std::optional<Color> backgroundColor_;
    double cornerRadius_ = 0;
    bool clipsToBounds_ = false;
    double borderWidth_ = 0;
    std::optional<Color> borderColor_;
    ViewTransform transform_;
    std::optional<std::string> accessibilityLabel_;
    std::function<void()> tapHandler_;
    std::vector<std::shared_ptr<LongPressGestureRecognizer>> recognizers_;
    bool needsLayout_ = true;
    std::optional<std::string> backgroundPattern_;
    bool exclusiveTouch_ = false;
    std::uint32_t autoresizingMask_ = ViewAutoresizingNone;
    bool autoresizesSubviews_ = true;
    std::weak_ptr<View> laidOverFor_;
    // The screen whose view this is; not owned: the screen clears it when it
    // lets the view go or is destroyed.
    ViewController* controller_ = nullptr;
};

// Quotes a text for describe() lines: "text" with \" \\ and \n escaped.
std::string quoteForDescription(std::string_view text);

}  // namespace platform
