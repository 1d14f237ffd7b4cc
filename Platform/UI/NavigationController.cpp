/*
 * Keeps a stack of screens and shows the view of the last one inside a container view. Pushing,
 * popping and setting the stack each build a new vector and hand it to replaceStack, which alone
 * swaps stack_, moves the views, sends the appearance calls and clears the parents of screens that
 * left. Arriving screens get their parent earlier, in adopt, so a screen refused there never
 * enters the stack. The bar's items are derived from the stack whenever they are asked for.
 */
#include "Platform/UI/NavigationController.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "Platform/UI/Application.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/Window.h"

namespace platform {

std::shared_ptr<NavigationController> NavigationController::withRootViewController(
    std::shared_ptr<ViewController> root) {
    auto nav = std::make_shared<NavigationController>();
    // The controller must already be owned by a shared_ptr here, since setViewControllers calls
    // shared_from_this.
    if (root) nav->setViewControllers({std::move(root)}, false);
    return nav;
}

namespace {
// The stack's container: the top screen's view follows its size (a
// rotation, a split view's pane).
// The top screen's view fills the stack; other views put on it (a banner
// sliding in at the bottom) keep their own frames.
class StackView : public View {
public:
    StackView(Rect frame, std::function<std::shared_ptr<View>()> topView)
        : View(frame), topView_(std::move(topView)) {}
    void layoutSubviews() override {
        const auto top = topView_ ? topView_() : nullptr;
        for (const auto& child : subviews()) {
            // With no top view known, every child is made to fill the stack.
            if (!top || child == top) child->setFrame(bounds());
        }
    }

private:
    std::function<std::shared_ptr<View>()> topView_;
};
}  // namespace

void NavigationController::loadView() {
    // Weak, because the controller owns the view and the view owns this function; a strong pointer
    // would keep both alive for ever.
    std::weak_ptr<ViewController> weak = weak_from_this();
    setView(std::make_shared<StackView>(Application::sharedApplication().screenBounds(), [weak] {
        auto self = weak.lock();
        auto top = self ? std::static_pointer_cast<NavigationController>(self)->topViewController() : nullptr;
        // Layout asks for the top view but must not be what loads it, so an unloaded screen counts
        // as none.
        return top && top->isViewLoaded() ? top->view() : nullptr;
    }));
    // Screens may have been put on the stack before its view existed; the top one is placed now.
    // setView has to come first, since showTopView returns while no view is loaded.
    showTopView();
}

void NavigationController::adopt(const std::shared_ptr<ViewController>& vc) {
    if (!vc) throw std::invalid_argument("cannot push a null screen");
    // Both checks come before setParent, so a refused screen keeps its present links.
    if (vc->parentViewController() || vc->presentingViewController())
        throw std::logic_error("pushing a screen that is already shown elsewhere");
    setParent(*vc, shared_from_this());
}

void NavigationController::placeTopView() {
    auto top = topViewController();
    if (!isViewLoaded() || !top) return;
    auto container = view();
    auto v = top->view();
    // A view already in the container keeps its position and frame, which lets replaceStack call
    // this twice.
    if (v->superview() != container.get()) {
        v->setFrame(container->bounds());
        // Over the screens' views the stack holds (the one leaving, until it
        // goes), beneath what was laid over them on the stack's view: a
        // banner shown there stays in front of the screens shown after it.
        std::size_t index = 0;
        // Finds the index just past the last view owned by a child screen. With the leaving screen
        // at 0 and a banner at 1, the result is 1, between the two. This relies on the leaving
        // screen still having its parent, which replaceStack clears only later.
        const auto& views = container->subviews();
        for (std::size_t i = 0; i < views.size(); ++i) {
            const auto owner = views[i]->enclosingViewController();
            if (owner && owner->parentViewController().get() == this) index = i + 1;
        }
        container->insertSubviewAtIndex(v, index);
    }
}

void NavigationController::showTopView() {
    if (!isViewLoaded()) return;
    auto container = view();
    auto top = topViewController();
    for (auto& vc : stack_) {
        // The isViewLoaded test keeps covered screens from being loaded just to find out that they
        // are not shown.
        if (vc != top && vc->isViewLoaded() && vc->view()->superview() == container.get())
            vc->view()->removeFromSuperview();
    }
    placeTopView();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    if (hidden == barHidden_) return;
    barHidden_ = hidden;
    if (appearanceState() == AppearanceState::Appeared) layoutViewIfNeeded();
}

Rect NavigationController::navigationBarFrame() const {
    if (barHidden_) return Rect{};
    const auto loaded = viewIfLoaded();
    const View* own = loaded.get();
    double top = 0;
    const View* root = own;
    // Adds up the frames' tops to get this view's distance from the top of its root, and leaves
    // the outermost view in root.
    for (const View* v = own; v; v = v->superview()) {
        top += v->frame().minY();
        root = v;
    }
    // Only a view in a window lies under the status bar (not a popover's).
    const bool inWindow = dynamic_cast<const Window*>(root) != nullptr;
    const double statusBottom = inWindow ? Application::sharedApplication().statusBarHeight() : 0;
    // Moves the bar down by the part of the status bar that overlaps this view. With a status bar
    // of 20, a view at the window's top gets y 20, one starting at 5 gets 15, and one starting at
    // 50 gets 0.
    return Rect::make(0, std::max(0.0, statusBottom - top), own ? own->bounds().width() : 0, kBarHeight);
}

void NavigationController::replaceStack(std::vector<std::shared_ptr<ViewController>> stack, bool animated) {
    assertMainThread();
    // Keeps the controller alive to the end, even if a screen's callback drops the last outside
    // reference to it.
    auto self = shared_from_this();
    auto oldTop = topViewController();
    auto newTop = stack.empty() ? nullptr : stack.back();
    // The old stack holds the leaving screens until their parents are cleared below.
    auto oldStack = std::move(stack_);
    stack_ = std::move(stack);
    // Read once, so each begin call below is matched by its end call even if a callback changes
    // the state in between.
    bool appeared =
        appearanceState() == AppearanceState::Appeared || appearanceState() == AppearanceState::Appearing;
    // Only the top counts: going from A, B, C to A, C sends no appearance calls, yet B still loses
    // its parent.
    bool changes = oldTop != newTop;
    // The arriving screen loads before the leaving one hears anything; a
    // stack that is not shown loads nothing.
    if (changes && newTop && (appeared || isViewLoaded())) newTop->view();
    // The arriving view is in place before its screen hears will-appear; the
    // leaving one goes after its screen heard will-disappear.
    if (changes) placeTopView();
    if (appeared && changes) {
        if (oldTop) oldTop->beginAppearanceTransition(false, animated);
        if (newTop) newTop->beginAppearanceTransition(true, animated);
    }
    // showTopView walks the new stack only, so the view of a popped screen has to be removed here.
    if (oldTop && changes && oldTop->isViewLoaded() && isViewLoaded() &&
        oldTop->view()->superview() == view().get())
        oldTop->view()->removeFromSuperview();
    showTopView();
    for (auto& vc : oldStack) {
        // Screens in both stacks keep their parent. A screen that left has none by the time its
        // transition ends below.
        if (std::find(stack_.begin(), stack_.end(), vc) == stack_.end()) setParent(*vc, nullptr);
    }
    if (appeared && changes) {
        if (oldTop) oldTop->endAppearanceTransition();
        if (newTop) newTop->endAppearanceTransition();
    }
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> vc, bool animated) {
    adopt(vc);
    // Works on a copy, because replaceStack needs the old stack_ intact to find the old top and
    // the screens that left.
    auto stack = stack_;
    stack.push_back(std::move(vc));
    replaceStack(std::move(stack), animated);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    // The root is never popped; with one screen or none the result is null.
    if (stack_.size() < 2) return nullptr;
    auto popped = stack_.back();
    auto stack = stack_;
    stack.pop_back();
    replaceStack(std::move(stack), animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(
    bool animated) {
    if (stack_.empty()) return {};
    return popToViewController(stack_.front(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& vc, bool animated) {
    // vc may refer into stack_ itself, as it does from popToRootViewControllerAnimated, so it is
    // used only before replaceStack moves the stack away.
    auto it = std::find(stack_.begin(), stack_.end(), vc);
    if (it == stack_.end()) return {};
    // Lowest first: popping A, B, C to A returns B, C. When vc is already the top, nothing
    // changes.
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    if (popped.empty()) return {};
    std::vector<std::shared_ptr<ViewController>> stack(stack_.begin(), it + 1);
    replaceStack(std::move(stack), animated);
    return popped;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs,
                                              bool animated) {
    auto self = shared_from_this();
    for (std::size_t i = 0; i < vcs.size(); ++i) {
        // Searches only the screens before i. In A, B, A the last A is found at 0, not at 2, and
        // the call throws.
        if (std::find(vcs.begin(), vcs.begin() + static_cast<std::ptrdiff_t>(i), vcs[i]) !=
            vcs.begin() + static_cast<std::ptrdiff_t>(i))
            throw std::logic_error("a screen appears twice in a navigation stack");
        // Screens already on the stack have this controller as parent, which adopt would refuse,
        // so only new ones go through it.
        if (std::find(stack_.begin(), stack_.end(), vcs[i]) == stack_.end()) adopt(vcs[i]);
    }
    replaceStack(std::move(vcs), animated);
}

std::shared_ptr<BarButtonItem> NavigationController::leftBarItem() const {
    auto top = topViewController();
    if (!top) return nullptr;
    // A screen's own item replaces the back button, and hidesBackButton has no effect on it.
    if (top->navigationItem().leftBarButtonItem) return top->navigationItem().leftBarButtonItem;
    if (stack_.size() < 2 || top->navigationItem().hidesBackButton) return nullptr;
    const auto& below = *stack_[stack_.size() - 2];
    // A back item set on the screen below wins over that screen's title, even when its own title
    // is empty; the text is then "Back".
    std::string title = below.navigationItem().backBarButtonItem
                            ? below.navigationItem().backBarButtonItem->title()
                            : below.navigationItem().title;
    if (title.empty()) title = "Back";
    // Weak, so an item someone keeps does not hold the controller. The const is cast away because
    // the tap pops the stack. Each call makes a new item, so two results cannot be compared by
    // pointer.
    std::weak_ptr<NavigationController> weakSelf = std::const_pointer_cast<NavigationController>(
        std::static_pointer_cast<const NavigationController>(shared_from_this()));
    return BarButtonItem::withTitle(title, BarButtonItemStyle::Plain, [weakSelf](BarButtonItem&) {
        if (auto nav = weakSelf.lock()) nav->popViewControllerAnimated(true);
    });
}

std::shared_ptr<BarButtonItem> NavigationController::rightBarItem() const {
    auto top = topViewController();
    return top ? top->navigationItem().rightBarButtonItem : nullptr;
}

std::string NavigationController::describeNavigationBar() const {
    if (barHidden_) return {};
    auto top = topViewController();
    std::string out =
        "NavigationBar " + quoteForDescription(top ? top->navigationItem().title : std::string());
    if (top && top->navigationItem().titleView) {
        const auto& tv = *top->navigationItem().titleView;
        out += " title=<" + tv.className();
        if (auto label = tv.accessibilityLabel(); !label.empty()) out += " [" + label + "]";
        out += ">";
    }
    // Uses the derived item, so a back button is described although no screen set one.
    if (auto l = leftBarItem()) out += " left=" + l->describe();
    if (auto r = rightBarItem()) out += " right=" + r->describe();
    if (!barTranslucent_) out += " (opaque)";
    return out + "\n";
}

}  // namespace platform
