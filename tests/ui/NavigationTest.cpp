// Navigation stacks, modal screens and the order of appearance callbacks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/support/StoreFaults.h"
#include "tests/ui/UiTestFixture.h"

namespace {

using namespace platform;
using lumora::test::UiTest;

using Log = std::vector<std::string>;

// Writes its appearance callbacks, under its own name, to a log shared with the other screens of
// the test, so one list shows the order across screens.
class Screen : public ViewController {
public:
    // The title is set from name_, because the parameter has been moved from by then. Using the
    // name as title also lets the tests find a screen's back button by it.
    Screen(std::string name, Log& log) : name_(std::move(name)), log_(log) { setTitle(name_); }

protected:
    void viewDidLoad() override { log_.push_back(name_ + " load"); }
    void viewWillAppear(bool animated) override { log_.push_back(name_ + " willAppear" + flag(animated)); }
    void viewDidAppear(bool animated) override { log_.push_back(name_ + " didAppear" + flag(animated)); }
    void viewWillDisappear(bool animated) override {
        log_.push_back(name_ + " willDisappear" + flag(animated));
    }
    void viewDidDisappear(bool animated) override {
        log_.push_back(name_ + " didDisappear" + flag(animated));
    }
    void viewWasDismissed() override { log_.push_back(name_ + " dismissed"); }

private:
    // The leading space belongs to the flag, so a call without animation logs plain "A willAppear"
    // with nothing trailing.
    static std::string flag(bool animated) { return animated ? " animated" : ""; }
    std::string name_;
    Log& log_;
};

class NavigationTest : public UiTest {
protected:
    // Passes the fixture's log on by reference, so the screens made here share one list.
    std::shared_ptr<Screen> make(const std::string& name) { return std::make_shared<Screen>(name, log); }
    // Swaps the log with an empty one, so the next expectation starts from nothing.
    Log take() {
        Log out;
        out.swap(log);
        return out;
    }
    Log log;
};

TEST_F(NavigationTest, StackChangesCallBackInTheDevicesOrder) {
    auto a = make("A");
    auto b = make("B");
    auto c = make("C");
    auto d = make("D");
    auto nav = NavigationController::withRootViewController(a);
    EXPECT_TRUE(take().empty());  // nothing loads before the stack is shown

    // One change to the stack, the callbacks it must cause and the stack it must leave. The steps
    // share one controller: each begins with the stack the one before it left, so they cannot be
    // reordered or dropped singly.
    struct Step {
        const char* name;
        std::function<void()> act;
        Log expected;
        std::vector<std::shared_ptr<ViewController>> stack;
    };
    // A change of top screen follows one pattern: the leaving screen's "will", the arriving one's
    // "will", then the two "did" calls in the same order. A load comes ahead of these and only the
    // first time, so B loads at its first push and not at the second.
    const std::vector<Step> steps = {
        {"shown in the window",
         [&] { app().keyWindow()->setRootViewController(nav); },
         {"A load", "A willAppear", "A didAppear"},
         {a}},
        {"push",
         [&] { nav->pushViewController(b, true); },
         {"B load", "A willDisappear animated", "B willAppear animated", "A didDisappear animated",
          "B didAppear animated"},
         {a, b}},
        {"pop",
         [&] { EXPECT_EQ(nav->popViewControllerAnimated(true), b); },
         {"B willDisappear animated", "A willAppear animated", "B didDisappear animated",
          "A didAppear animated"},
         {a}},
        {"pop the root does nothing",
         [&] { EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr); },
         {},
         {a}},
        {"two pushes, then to the root: the middle screen hears nothing of the pop",
         [&] {
             nav->pushViewController(b, false);
             nav->pushViewController(c, false);
             // Discards the callbacks of the two pushes, leaving only those of the pop to be
             // compared.
             take();
             auto popped = nav->popToRootViewControllerAnimated(false);
             // The removed screens come back from the bottom up, B before C.
             EXPECT_EQ(popped, (std::vector<std::shared_ptr<ViewController>>{b, c}));
         },
         {"C willDisappear", "A willAppear", "C didDisappear", "A didAppear"},
         {a}},
        {"replace the stack",
         [&] {
             // A stays at the bottom and D arrives on top, so this is a single change from A to D.
             nav->setViewControllers({a, d}, false);
         },
         {"D load", "A willDisappear", "D willAppear", "A didDisappear", "D didAppear"},
         {a, d}},
        {"same top: no callbacks",
         [&] {
             // Only the screen beneath D is exchanged. What counts for the callbacks is the top
             // screen, and that has not changed.
             nav->setViewControllers({b, d}, false);
         },
         {},
         {b, d}},
        {"pop to a screen",
         [&] { nav->popToViewController(b, false); },
         {"D willDisappear", "B willAppear", "D didDisappear", "B didAppear"},
         {b}},
        {"the window lets the stack go",
         [&] { app().keyWindow()->setRootViewController(nullptr); },
         {"B willDisappear", "B didDisappear"},
         {b}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(take(), s.expected);
        // The last step takes the controller out of the window, yet it still holds B: the stack
        // does not depend on being shown.
        EXPECT_EQ(nav->viewControllers(), s.stack);
    }
    EXPECT_EQ(d->parentViewController(), nullptr);  // screens taken off lose their parent
    EXPECT_EQ(b->navigationController(), nav);
}

// A covered screen keeps its view object, but that view hangs in no other view until the screen is
// on top again.
TEST_F(NavigationTest, OnlyTheTopScreensViewIsInTheStack) {
    auto a = make("A");
    auto b = make("B");
    auto nav = NavigationController::withRootViewController(a);
    app().keyWindow()->setRootViewController(nav);
    nav->pushViewController(b, false);
    ASSERT_EQ(nav->view()->subviews().size(), 1u);
    EXPECT_EQ(nav->view()->subviews()[0], b->view());
    EXPECT_EQ(a->view()->superview(), nullptr);
    EXPECT_EQ(app().topViewController(), b);
}

TEST_F(NavigationTest, AScreenCannotBeInTwoStacks) {
    auto a = make("A");
    auto nav = NavigationController::withRootViewController(a);
    EXPECT_THROW(nav->pushViewController(a, false), std::logic_error);
    auto other = NavigationController::withRootViewController(make("X"));
    EXPECT_THROW(other->pushViewController(a, false), std::logic_error);
    // A on its own may stay in its stack when the list is replaced; it is naming it twice that is
    // refused.
    EXPECT_THROW(nav->setViewControllers({a, a}, false), std::logic_error);
    // std::invalid_argument derives from std::logic_error, so this check asks for the narrower
    // type than the ones above.
    EXPECT_THROW(nav->pushViewController(nullptr, false), std::invalid_argument);
    // The refused calls changed nothing: A is still the only screen in the stack.
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(NavigationTest, TheBarShowsABackButtonThatPops) {
    auto a = make("Services");
    auto b = make("Details");
    auto nav = NavigationController::withRootViewController(a);
    app().keyWindow()->setRootViewController(nav);
    nav->pushViewController(b, false);
    // The back button takes its label from the screen beneath, not from the one on show.
    EXPECT_EQ(nav->describeNavigationBar(), "NavigationBar \"Details\" left=\"Services\"\n");

    b->navigationItem().hidesBackButton = true;
    int homeTaps = 0;
    // The button has no title, so it is described and tapped by the name of its image. A missing
    // picture is noted in the description but does not stop the tap.
    b->navigationItem().rightBarButtonItem =
        BarButtonItem::withImage(ResizableImage::named("btn_top_home_"), BarButtonItemStyle::Plain,
                                 [&](BarButtonItem&) { ++homeTaps; });
    EXPECT_EQ(nav->describeNavigationBar(),
              "NavigationBar \"Details\" right=image=btn_top_home_ (missing)\n");
    // A hidden back button is gone for input too, not just left out of the description.
    EXPECT_EQ(ScreenInput::tap("Services"), InputResult::NotFound);
    EXPECT_EQ(ScreenInput::tap("btn_top_home_"), InputResult::Done);
    EXPECT_EQ(homeTaps, 1);

    b->navigationItem().hidesBackButton = false;
    take();
    EXPECT_EQ(ScreenInput::tap("Services"), InputResult::Done);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    // The push was made without animation, but the back button pops with it.
    EXPECT_EQ(take(), (Log{"Details willDisappear animated", "Services willAppear animated",
                           "Details didDisappear animated", "Services didAppear animated"}));

    nav->setNavigationBarHidden(true);
    EXPECT_EQ(nav->describeNavigationBar(), "");
}

TEST_F(NavigationTest, ADisabledBarButtonDoesNothing) {
    auto a = make("A");
    auto nav = NavigationController::withRootViewController(a);
    app().keyWindow()->setRootViewController(nav);
    int taps = 0;
    auto item = BarButtonItem::withTitle("Done", BarButtonItemStyle::Done, [&](BarButtonItem&) { ++taps; });
    item->setEnabled(false);
    a->navigationItem().rightBarButtonItem = item;
    // The result tells a button that was found but is disabled from one that is not on the screen,
    // which would give NotFound.
    EXPECT_EQ(ScreenInput::tap("Done"), InputResult::NotInteractive);
    EXPECT_EQ(taps, 0);
}

// Goes through a chain of two sheets: A presents M, M presents N, and one dismissal from A removes
// both.
TEST_F(NavigationTest, ModalScreensCoverAndUncoverInOrder) {
    auto a = make("A");
    auto m = make("M");
    auto n = make("N");
    auto nav = NavigationController::withRootViewController(a);
    app().keyWindow()->setRootViewController(nav);
    take();

    bool presented = false;
    // The completion has already run when the call returns, even for an animated presentation, so
    // the flag can be checked at once.
    ASSERT_TRUE(a->presentViewController(m, true, [&] { presented = true; }));
    EXPECT_TRUE(presented);
    EXPECT_EQ(take(), (Log{"M load", "A willDisappear animated", "M willAppear animated",
                           "A didDisappear animated", "M didAppear animated"}));
    EXPECT_EQ(app().topViewController(), m);
    // Presented by the layer's context, the stack; the asking screen
    // answers the sheet it asked for, as the context does.
    EXPECT_EQ(m->presentingViewController(), nav);
    EXPECT_EQ(a->presentedViewController(), m);
    EXPECT_EQ(nav->presentedViewController(), m);
    // The sheet's view is placed directly in the window, not inside the view of the stack that
    // presents it.
    EXPECT_EQ(m->view()->superview(), app().keyWindow().get());

    // One at a time: a second presentation from the same screen is refused,
    // and the log says who refused what and why.
    lumora::test::LoggedLines logged;
    EXPECT_FALSE(a->presentViewController(make("Other"), false));
    EXPECT_FALSE(m->presentViewController(m, false));
    EXPECT_FALSE(nav->presentViewController(m, false));
    // Three refusals with a reason each: A already presents M, M cannot present itself, and M is
    // already on show when the stack is asked to present it.
    EXPECT_EQ(logged.with("did not present").size(), 3u);
    EXPECT_EQ(logged.with(": it already presents").size(), 1u);
    EXPECT_EQ(logged.with(": a screen cannot present itself").size(), 1u);
    EXPECT_EQ(logged
                  .with("NavigationController (ViewController) did not present ViewController: that screen "
                        "is shown elsewhere")
                  .size(),
              1u);

    // M can present where A could not, because M is the front of the chain and has no sheet of its
    // own yet.
    ASSERT_TRUE(m->presentViewController(n, false));
    EXPECT_EQ(take(), (Log{"N load", "M willDisappear", "N willAppear", "M didDisappear", "N didAppear"}));
    // Dismissing from the bottom takes the whole chain away: the top one
    // disappears and the uncovered one appears; then every sheet taken is
    // told it left, front first, the covered one too (it heard its
    // disappearance when it was covered, and nothing since).
    bool dismissed = false;
    a->dismissViewController(false, [&] { dismissed = true; });
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(take(), (Log{"N willDisappear", "A willAppear", "N didDisappear", "A didAppear", "N dismissed",
                           "M dismissed"}));
    EXPECT_EQ(app().topViewController(), a);
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(m->presentingViewController(), nullptr);
    EXPECT_EQ(n->view()->superview(), nullptr);
    EXPECT_EQ(m->view()->superview(), nullptr);
}

// Here the sheet is a whole navigation stack, and the request to dismiss comes from the screen
// inside it.
TEST_F(NavigationTest, APresentedScreenDismissesItselfThroughItsPresenter) {
    auto a = make("A");
    app().keyWindow()->setRootViewController(a);
    auto modalNav = NavigationController::withRootViewController(make("Sign in"));
    a->presentViewController(modalNav, false);
    // The search for the top screen goes into the presented stack and answers its inner screen,
    // not the controller around it.
    EXPECT_EQ(app().topViewController()->title(), "Sign in");
    take();
    // The inner screen was not presented itself; its stack was. The request therefore passes up to
    // that stack and on to A, which takes the sheet away.
    modalNav->topViewController()->dismissViewController(true);  // no presented screen of its own
    // The stack hands the news of the dismissal on to the screen inside it, which is why the inner
    // screen logs the last line.
    EXPECT_EQ(take(), (Log{"Sign in willDisappear animated", "A willAppear animated",
                           "Sign in didDisappear animated", "A didAppear animated", "Sign in dismissed"}));
    EXPECT_EQ(app().topViewController(), a);
}

}  // namespace
