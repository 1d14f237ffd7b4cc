/*
 * Keeps the tree of views, lays it out and writes it as text. A view owns its subviews through
 * shared pointers, while superview_ is a plain pointer back, so both sides must change together
 * whenever a view is attached or detached. A new size or a change of children sets needsLayout_,
 * and layoutIfNeeded later works down from the top, passing a view that has a controller over to
 * that controller. Setters of animatable values store the new value first and then tell the
 * AnimationRegistry.
 */
#include "Platform/UI/View.h"

#include <algorithm>

#include "Platform/UI/AnimationRegistry.h"
#include "Platform/UI/GestureRecognizer.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/ViewClassBuilder.h"
#include "Platform/UI/ViewController.h"

namespace platform {

View::View() {
    assertMainThread();
}

View::View(Rect frame) : frame_(frame) {
    assertMainThread();
}

View::~View() {
    // A child held elsewhere can outlive this view, and its plain back pointer would then dangle.
    for (auto& child : subviews_) child->superview_ = nullptr;
    // A recogniser someone else still holds no longer points here.
    for (auto& recognizer : recognizers_) {
        if (recognizer->view_ == this) recognizer->view_ = nullptr;
    }
    AnimationRegistry::instance().forget(*this);
}

// Subviews are fitted from the old size to the new one, and each goes through setFrame itself, so
// a resize travels down the tree. A move alone leaves layout and subviews untouched. The registry
// is told even when the frame is the same, the controller only when it differs.
void View::setFrame(Rect frame) {
    const Rect old = frame_;
    frame_ = frame;
    if (frame.size != old.size) {
        needsLayout_ = true;
        if (autoresizesSubviews_) {
            // A subview's screen may lay out as it moves: walk a copy.
            auto children = subviews_;
            for (auto& child : children) {
                if (child->autoresizingMask_ != ViewAutoresizingNone)
                    child->setFrame(
                        autoresizedFrame(child->frame_, child->autoresizingMask_, old.size, frame.size));
            }
        }
    }
    noteAnimatableChange();
    if (frame != old) noteGeometryChange();
}

// Stops at a child that has a controller: neither that view nor those below it count here.
bool View::needsLayoutInTree() const {
    if (needsLayout_) return true;
    for (const auto& child : subviews_) {
        if (!child->controller_ && child->needsLayoutInTree()) return true;
    }
    return false;
}

void View::layoutIfNeeded() {
    assertMainThread();
    if (controller_) {
        // Holds the controller through the call, in case laying out drops the last other reference
        // to it.
        auto owner = controller_->weak_from_this().lock();
        controller_->layoutViewIfNeeded();
        return;
    }
    layOutTree();
}

// Lays out this view before its subviews, so they start from the frames it has just given them.
// The self pointer keeps the view alive if layoutSubviews removes it from its owner.
void View::layOutTree() {
    auto self = weak_from_this().lock();
    if (needsLayout_) {
        // Cleared before the call, so that a change made inside layoutSubviews can set it again
        // for a later pass.
        needsLayout_ = false;
        layoutSubviews();
    }
    // layoutSubviews may add or remove subviews: walk a copy.
    auto children = subviews_;
    for (auto& child : children) {
        if (child->controller_)
            child->controller_->layOutFromSuperview();
        else
            child->layOutTree();
    }
}

void View::noteGeometryChange() {
    if (controller_) controller_->viewGeometryDidChange();
}

// The size stays, so no layout is needed: a 40 x 20 view centred on (100, 50) gets its origin at
// (80, 40).
void View::setCenter(Point c) {
    const Point origin{c.x - frame_.size.width / 2, c.y - frame_.size.height / 2};
    const bool moved = origin != frame_.origin;
    frame_.origin = origin;
    noteAnimatableChange();
    if (moved) noteGeometryChange();
}

void View::setHidden(bool hidden) {
    hidden_ = hidden;
}

void View::setAlpha(double alpha) {
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    noteAnimatableChange();
}

void View::setBackgroundColor(std::optional<Color> color) {
    backgroundColor_ = color;
    noteAnimatableChange();
}

void View::setTransform(ViewTransform t) {
    transform_ = t;
    noteAnimatableChange();
}

void View::noteAnimatableChange() {
    AnimationRegistry::instance().noteChange(*this);
}

void View::addSubview(std::shared_ptr<View> view) {
    insertSubviewAtIndex(std::move(view), subviews_.size());
}

// Refuses null, the view itself and its own ancestors. An ancestor placed below its descendant
// would close a loop, and the walks along superview_ would never end. An index past the end
// appends.
void View::insertSubviewAtIndex(std::shared_ptr<View> view, std::size_t index) {
    assertMainThread();
    if (!view || view.get() == this || isDescendantOfView(view.get())) return;
    if (view->superview_ == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        std::size_t old = static_cast<std::size_t>(it - subviews_.begin());
        subviews_.erase(it);
        // The index counts places before the removal. In [A, B, C], moving A to 2 takes it out,
        // lowers the index to 1 and gives [B, A, C], so A still lands just before C.
        if (index > old) --index;
        subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())),
                         view);
        return;
    }
    if (view->superview_) {
        // Must come before detachChild, because it climbs from superview_, which detaching clears.
        view->takeAlongLaidViews();
        view->superview_->detachChild(view.get());
    }
    view->superview_ = this;
    needsLayout_ = true;
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())),
                     view);
    // The hook runs once both the list and superview_ are in place, so it may look at the tree.
    view->didMoveToSuperview();
    view->noteGeometryChange();
}

void View::bringSubviewToFront(const View* view) {
    auto it =
        std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == view; });
    if (it == subviews_.end()) return;
    // Holds the view while it is out of the list, which may have the only reference. The end of
    // the list is the front.
    auto keep = *it;
    subviews_.erase(it);
    subviews_.push_back(std::move(keep));
}

void View::sendSubviewToBack(const View* view) {
    auto it =
        std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == view; });
    if (it == subviews_.end()) return;
    auto keep = *it;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), std::move(keep));
}

// The caller must hold its own reference if it uses the child afterwards, since erasing may
// destroy it. The link to the view it was laid over is dropped too, so it no longer follows that
// view.
void View::detachChild(const View* child) {
    auto it =
        std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == child; });
    if (it == subviews_.end()) return;
    (*it)->superview_ = nullptr;
    (*it)->laidOverFor_.reset();
    subviews_.erase(it);
    needsLayout_ = true;
}

// A view laid over another hangs from one of that view's ancestors, so it would stay behind when
// the branch leaves. This looks through each ancestor's subviews for ones whose owner is in the
// departing branch and puts them under their owner.
void View::takeAlongLaidViews() {
    for (View* above = superview_; above; above = above->superview_) {
        // Moving a laid view changes the list: walk a copy.
        const auto children = above->subviews_;
        for (const auto& laid : children) {
            const auto owner = laid->laidOverFor_.lock();
            if (!owner || !owner->isDescendantOfView(this)) continue;
            // Where it lay over its owner, in its owner's terms.
            Rect frame = laid->frame_;
            // Takes off each origin between the owner and the common ancestor. With the owner at
            // (10, 20) in a panel at (5, 5), a laid view at (50, 60) becomes (35, 35) inside its
            // owner.
            for (const View* v = owner.get(); v && v != above; v = v->superview_) {
                frame.origin.x -= v->frame_.minX();
                frame.origin.y -= v->frame_.minY();
            }
            owner->addSubview(laid);
            laid->setFrame(frame);
        }
    }
}

void View::removeFromSuperview() {
    assertMainThread();
    if (!superview_) return;
    // The superview may hold the last reference; keep this view alive until
    // its own hook has run.
    auto self = weak_from_this().lock();
    // Laid views are collected while superview_ still leads upwards; the hook below then finds it
    // null.
    takeAlongLaidViews();
    superview_->detachChild(this);
    didMoveToSuperview();
    noteGeometryChange();
}

// A view counts as its own descendant, which callers rely on; null gives false.
bool View::isDescendantOfView(const View* view) const {
    for (const View* v = this; v; v = v->superview_) {
        if (v == view) return true;
    }
    return false;
}

std::string View::accessibilityLabel() const {
    if (accessibilityLabel_) return *accessibilityLabel_;
    return defaultAccessibilityLabel();
}

// Finds the nearest controller, starting with this view's own. One that no shared pointer holds
// cannot be returned, so the climb goes on past it.
std::shared_ptr<ViewController> View::enclosingViewController() const {
    for (const View* v = this; v != nullptr; v = v->superview_) {
        if (v->controller_) {
            if (auto screen = v->controller_->weak_from_this().lock()) return screen;
        }
    }
    return nullptr;
}

// Searches depth first, this view before its subviews, so of several views with the same tag the
// first in that order is returned.
View* View::viewWithTag(int tag) {
    if (tag_ == tag) return this;
    for (auto& child : subviews_) {
        if (View* found = child->viewWithTag(tag)) return found;
    }
    return nullptr;
}

// One ancestor that is not visible is enough for false. Being attached to anything is not
// required.
bool View::isShown() const {
    for (const View* v = this; v; v = v->superview_) {
        if (!v->isVisible()) return false;
    }
    return true;
}

bool View::handleTap() {
    if (!tapHandler_) return false;
    auto handler = tapHandler_;  // the handler may replace itself
    handler();
    return true;
}

void View::addGestureRecognizer(std::shared_ptr<LongPressGestureRecognizer> recognizer) {
    assertMainThread();
    if (!recognizer || recognizer->view_ == this) return;
    // A recogniser watches one view: it leaves the one it watched before.
    if (View* old = recognizer->view_) {
        // The parameter still holds the recogniser here, so taking it off the old list cannot
        // destroy it before it joins the new one.
        auto& list = old->recognizers_;
        list.erase(std::remove(list.begin(), list.end(), recognizer), list.end());
    }
    recognizer->view_ = this;
    recognizers_.push_back(std::move(recognizer));
}

Size View::sizeThatFits(Size) const {
    return frame_.size;
}

// Goes through setFrame, so a changed size also marks layout and resizes the subviews.
void View::sizeToFit() {
    Size s = sizeThatFits(frame_.size);
    setFrame(Rect{frame_.origin, s});
}

std::string View::describe(const DescribeFilter& drawn) const {
    std::string out;
    describeInto(out, 0, drawn);
    return out;
}

// A view that is not visible leaves out its whole branch. Each level is indented by two spaces.
void View::describeInto(std::string& out, int depth, const DescribeFilter& drawn) const {
    if (!isVisible()) return;
    std::string line(static_cast<std::size_t>(depth) * 2, ' ');
    line += className();
    line += describeContent();
    if (tag_ != 0) line += " #" + std::to_string(tag_);
    if (accessibilityLabel_) line += " [" + *accessibilityLabel_ + "]";
    if (backgroundPattern_) line += " (pattern " + *backgroundPattern_ + ")";
    line += '\n';
    // The subviews are written to a separate string first, because a view the filter rejects still
    // keeps its line when something below it was kept; otherwise the kept lines would lose their
    // parent.
    std::string below;
    if (describesSubviews()) {
        for (const auto& child : subviews_) child->describeInto(below, depth + 1, drawn);
    }
    if (drawn && below.empty() && !drawn(*this)) return;
    out += line;
    out += below;
}

void View::animateWithDuration(double secs, const std::function<void()>& animations,
                               std::function<void(bool)> completion) {
    AnimationOptions options;
    options.duration = secs;
    AnimationRegistry::instance().run(options, animations, std::move(completion));
}

void View::animate(const AnimationOptions& options, const std::function<void()>& animations,
                   std::function<void(bool)> completion) {
    AnimationRegistry::instance().run(options, animations, std::move(completion));
}

void View::removeAllAnimations() {
    AnimationRegistry::instance().cancelAnimationsOf(*this);
}

std::vector<std::string> View::runningAnimationNames() const {
    return AnimationRegistry::instance().namesFor(*this);
}

std::size_t View::runningAnimationCount() {
    return AnimationRegistry::instance().runningCount();
}

// Escapes quotes, backslashes and newlines, so a text of several lines stays on one line of the
// description and its end can be told. Other characters, tabs included, pass unchanged.
std::string quoteForDescription(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    out += '"';
    return out;
}

void View::registerInterfaceClass(ViewClassRegistry& registry) {
    ViewClassBuilder<View>("View", "")
        .boolean("hidden", &View::setHidden)
        .number("alpha", &View::setAlpha)
        .integer("tag", &View::setTag)
        .boolean("userInteractionEnabled", &View::setUserInteractionEnabled)
        .color("backgroundColor", &View::setBackgroundColor)
        .number("cornerRadius", &View::setCornerRadius)
        .string("accessibilityLabel", &View::setAccessibilityLabel)
        .boolean("exclusiveTouch", &View::setExclusiveTouch)
        .string("backgroundPatternImage", &View::setBackgroundPatternImage)
        .custom("autoresizingMask",
                [](View& view, const nlohmann::json& value) {
                    if (!value.is_array()) return false;
                    // The bits gather in a local mask that is applied only after the last name is
                    // recognised, so an unknown name or a value that is not a string leaves the
                    // view as it was. An empty list sets no flexibility.
                    std::uint32_t mask = ViewAutoresizingNone;
                    for (const auto& name : value) {
                        auto bit =
                            name.is_string() ? autoresizingNamed(name.get<std::string>()) : std::nullopt;
                        if (!bit) return false;
                        mask |= *bit;
                    }
                    view.setAutoresizingMask(mask);
                    return true;
                })
        .registerIn(registry);
}

}  // namespace platform
