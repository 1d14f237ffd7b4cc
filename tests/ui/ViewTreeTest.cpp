// The view tree, its text description and the text measure.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextMeasure.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/ui/UiTestFixture.h"

namespace {

using namespace platform;
using lumora::test::UiTest;

// Adds the child and hands it back under its own type, so a test can build a nested tree in one
// expression and still call setters that only the subclass has, as in add(root,
// label("gone"))->setAlpha(0).
template <class T>
std::shared_ptr<T> add(const std::shared_ptr<View>& parent, std::shared_ptr<T> child) {
    parent->addSubview(child);
    return child;
}

std::shared_ptr<Label> label(std::string text) {
    auto l = std::make_shared<Label>();
    l->setText(std::move(text));
    return l;
}

// Sets the title for the normal state alone. The disabled button in the cases below still
// describes itself with this title.
std::shared_ptr<Button> button(std::string title) {
    auto b = std::make_shared<Button>();
    b->setTitleForState(std::move(title), ControlStateNormal);
    return b;
}

class DescribeTest : public UiTest {};

TEST_F(DescribeTest, OneLinePerVisibleViewIndentedByDepth) {
    // The tree is given as a function, not a finished view, so each one is built inside the loop,
    // under the trace that names its case.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<View>()> build;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"nested views indent two spaces per level",
         [] {
             auto root = std::make_shared<View>();
             auto box = add(root, std::make_shared<View>());
             add(box, label("Hello"));
             add(root, button("Go"));
             return root;
         },
         "View\n  View\n    Label \"Hello\"\n  Button \"Go\"\n"},
        {"a hidden view and everything in it is left out",
         [] {
             auto root = std::make_shared<View>();
             auto box = add(root, std::make_shared<View>());
             add(box, label("inside"));
             // Only the box is hidden; the label in it keeps its own visible state. Its absence
             // from the expected text shows that the description does not go down into a hidden
             // view.
             box->setHidden(true);
             add(root, label("after"));
             return root;
         },
         "View\n  Label \"after\"\n"},
        {"a fully transparent view is left out, a faint one is not",
         [] {
             auto root = std::make_shared<View>();
             // The alpha lands on the label, since add returns the child. Exactly 0 drops the
             // view, while 0.1 keeps it with no mark of its faintness.
             add(root, label("gone"))->setAlpha(0);
             add(root, label("faint"))->setAlpha(0.1);
             return root;
         },
         "View\n  Label \"faint\"\n"},
        {"a secure field never shows its text; a plain one does",
         [] {
             auto root = std::make_shared<View>();
             auto secret = add(root, std::make_shared<TextField>());
             // The flag changes what is described, not just how it is drawn: a filled field gives
             // "(secure)" without its text, an empty one adds "empty" and may still show its
             // placeholder, which is no secret.
             secret->setSecureTextEntry(true);
             secret->setText("hunter2");
             auto emptySecret = add(root, std::make_shared<TextField>());
             emptySecret->setSecureTextEntry(true);
             emptySecret->setPlaceholder("Password");
             add(root, std::make_shared<TextField>())->setText("me@example.org");
             return root;
         },
         "View\n  TextField (secure)\n  TextField (secure, empty) placeholder=\"Password\"\n"
         "  TextField \"me@example.org\"\n"},
        {"tags, explicit accessibility labels and escapes",
         [] {
             auto root = std::make_shared<View>();
             root->setTag(90001);
             // The quote and the line break are written as escapes in the description. A raw line
             // break would split one view over two lines and spoil the rule of one line per view.
             auto l = add(root, label("say \"hi\"\nthere"));
             l->setAccessibilityLabel("greeting");
             return root;
         },
         "View #90001\n  Label \"say \\\"hi\\\"\\nthere\" [greeting]\n"},
        {"controls show their state",
         [] {
             auto root = std::make_shared<View>();
             auto b = add(root, button("Print"));
             b->setEnabled(false);
             add(root, std::make_shared<Switch>())->setOn(true);
             auto spinner = add(root, std::make_shared<ActivityIndicatorView>());
             spinner->startAnimating();
             // 0.426 is 42.6 percent and is described as 43%, so the value is rounded to the
             // nearest whole percent and not cut off at 42.
             add(root, std::make_shared<ProgressView>())->setProgress(0.426);
             auto image = add(root, std::make_shared<ImageView>());
             image->setImageNamed("icon_info_");
             return root;
         },
         "View\n  Button \"Print\" (disabled)\n  Switch on\n  ActivityIndicatorView (animating)\n"
         "  ProgressView 43%\n  ImageView image=icon_info_ (missing)\n"},
        {"a stopped spinner hides itself",
         [] {
             auto root = std::make_shared<View>();
             auto spinner = add(root, std::make_shared<ActivityIndicatorView>());
             // Started first so that the stop is a real change of state. After it the spinner's
             // whole line is gone, though the test never calls setHidden.
             spinner->startAnimating();
             spinner->stopAnimating();
             return root;
         },
         "View\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The root returned by build is a temporary that lives until the end of this statement,
        // which keeps the tree alive while it describes itself.
        EXPECT_EQ(c.build()->describe(), c.expected);
    }
}

class ViewTreeTest : public UiTest {};

// Gives plain pointers so that order can be compared by identity. They own nothing, so the views
// must be held elsewhere while the result is in use.
std::vector<View*> children(const View& v) {
    std::vector<View*> out;
    for (const auto& s : v.subviews()) out.push_back(s.get());
    return out;
}

TEST_F(ViewTreeTest, SubviewOrderFollowsAddInsertFrontAndBack) {
    auto root = std::make_shared<View>();
    auto a = add(root, std::make_shared<View>());
    auto b = add(root, std::make_shared<View>());
    auto c = std::make_shared<View>();
    // Subviews run from back to front, index 0 at the back. Inserting c at 1 turns a, b into a, c,
    // b; bringing a to the front gives c, b, a; sending b to the back gives b, c, a.
    root->insertSubviewAtIndex(c, 1);
    EXPECT_EQ(children(*root), (std::vector<View*>{a.get(), c.get(), b.get()}));
    root->bringSubviewToFront(a.get());
    EXPECT_EQ(children(*root), (std::vector<View*>{c.get(), b.get(), a.get()}));
    root->sendSubviewToBack(b.get());
    EXPECT_EQ(children(*root), (std::vector<View*>{b.get(), c.get(), a.get()}));
    // Adding a view again to its own superview brings it to the front.
    root->addSubview(b);
    EXPECT_EQ(children(*root), (std::vector<View*>{c.get(), a.get(), b.get()}));
    root->insertSubviewAtIndex(std::make_shared<View>(), 99);  // past the end: at the end
    EXPECT_EQ(root->subviews().size(), 4u);
}

TEST_F(ViewTreeTest, MovingAndRemovingKeepsOneSuperview) {
    auto first = std::make_shared<View>();
    auto second = std::make_shared<View>();
    auto child = std::make_shared<View>();
    first->addSubview(child);
    // The child is not taken out of the first view beforehand: adding it to the second has to do
    // that, or it would be listed under two superviews while knowing only one.
    second->addSubview(child);
    EXPECT_TRUE(first->subviews().empty());
    EXPECT_EQ(child->superview(), second.get());

    child->removeFromSuperview();
    EXPECT_EQ(child->superview(), nullptr);
    EXPECT_TRUE(second->subviews().empty());
    child->removeFromSuperview();  // a second time changes nothing
}

// A superview owns its subviews, so a loop would keep its views alive for good, and a walk up the
// superviews would never reach an end. Both refused calls must leave the tree as it was: root,
// mid, leaf.
TEST_F(ViewTreeTest, CyclesAreRefused) {
    auto root = std::make_shared<View>();
    auto mid = add(root, std::make_shared<View>());
    auto leaf = add(mid, std::make_shared<View>());
    leaf->addSubview(root);  // would contain itself
    root->addSubview(root);
    EXPECT_EQ(root->superview(), nullptr);
    EXPECT_TRUE(leaf->subviews().empty());
    EXPECT_TRUE(leaf->isDescendantOfView(root.get()));
    EXPECT_FALSE(root->isDescendantOfView(leaf.get()));
}

TEST_F(ViewTreeTest, ASuperviewGoingAwayLeavesNoDanglingLink) {
    auto child = std::make_shared<View>();
    {
        // The parent's only reference ends with this block while the child lives on outside it.
        // The child's link upward therefore has to be cleared when the parent is destroyed.
        auto parent = std::make_shared<View>();
        parent->addSubview(child);
    }
    EXPECT_EQ(child->superview(), nullptr);
    child->removeFromSuperview();
}

TEST_F(ViewTreeTest, RemovingTheLastReferenceFromInsideItsOwnCallIsSafe) {
    auto parent = std::make_shared<View>();
    // Watches the view without owning it, so expired() at the end shows that nothing still holds
    // it. Once the inner block closes, the parent is the one owner left.
    std::weak_ptr<View> weak;
    {
        auto child = std::make_shared<View>();
        weak = child;
        parent->addSubview(child);
    }
    weak.lock()->removeFromSuperview();  // the superview held the last reference
    EXPECT_TRUE(weak.expired());
}

// A view laid on a container's view for a view inside it (a screen's banner
// over the container's older ones) belongs to that view: when it, or a view
// it lies in, leaves the container's view (removed, or moved elsewhere), the
// laid view goes into it where it lay over it; a laid view that leaves by
// itself is laid for nobody.
TEST_F(ViewTreeTest, AViewLaidOverAnotherGoesWithIt) {
    struct Case {
        const char* name;
        // The owner's screen view leaves, or the owner itself.
        std::function<void(View& screen, View& owner)> leave;
    };
    // Declared outside the loop because the second case captures it by reference, and it has to
    // outlive each call that moves a screen's view into it.
    auto elsewhere = std::make_shared<View>();
    const Case cases[] = {
        {"its screen's view is removed", [](View& screen, View&) { screen.removeFromSuperview(); }},
        {"its screen's view moves elsewhere",
         [&](View& screen, View&) { elsewhere->addSubview(screen.shared_from_this()); }},
        {"it is removed", [](View&, View& owner) { owner.removeFromSuperview(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto container = std::make_shared<View>(Rect::make(0, 0, 320, 480));
        auto screen = add(container, std::make_shared<View>(Rect::make(0, 20, 320, 460)));
        auto owner = add(screen, std::make_shared<View>(Rect::make(10, 100, 300, 300)));
        auto older = add(container, std::make_shared<View>(Rect::make(0, 420, 320, 60)));
        auto laid = add(container, std::make_shared<View>(Rect::make(10, 360, 300, 60)));
        laid->setLaidOverFor(owner);
        EXPECT_EQ(laid->laidOverFor(), owner);
        // A sibling leaving takes nothing along.
        older->removeFromSuperview();
        EXPECT_EQ(laid->superview(), container.get());

        c.leave(*screen, *owner);
        EXPECT_EQ(laid->superview(), owner.get());
        // The laid view keeps its place on the container while its coordinates change to the
        // owner's. The owner's origin there is (0 + 10, 20 + 100) = (10, 120), so (10, 360)
        // becomes (0, 240); the size stays 300 by 60.
        EXPECT_EQ(laid->frame(), Rect::make(0, 240, 300, 60));
        EXPECT_EQ(laid->laidOverFor(), nullptr);
    }
    auto container = std::make_shared<View>();
    auto owner = add(container, std::make_shared<View>());
    auto laid = add(container, std::make_shared<View>());
    laid->setLaidOverFor(owner);
    // Here the laid view goes first, which ends its tie to the owner. When the owner leaves
    // afterwards, it must not pull the laid view in, so that one stays without a superview.
    laid->removeFromSuperview();
    EXPECT_EQ(laid->laidOverFor(), nullptr);
    owner->removeFromSuperview();
    EXPECT_EQ(laid->superview(), nullptr);
}

TEST_F(ViewTreeTest, ViewWithTagSearchesDepthFirstIncludingItself) {
    auto root = std::make_shared<View>();
    root->setTag(1);
    auto a = add(root, std::make_shared<View>());
    auto deep = add(a, std::make_shared<View>());
    deep->setTag(7);
    auto b = add(root, std::make_shared<View>());
    // Two views share tag 7. The deeper one is under the first child, so a depth-first search
    // meets it before b; a search level by level would give b instead.
    b->setTag(7);
    EXPECT_EQ(root->viewWithTag(1), root.get());
    EXPECT_EQ(root->viewWithTag(7), deep.get());
    EXPECT_EQ(root->viewWithTag(8), nullptr);
}

TEST_F(ViewTreeTest, PropertiesAreKeptInRange) {
    View v(Rect::make(10, 20, 100, 50));
    v.setAlpha(1.5);
    EXPECT_EQ(v.alpha(), 1.0);
    v.setAlpha(-1);
    EXPECT_EQ(v.alpha(), 0.0);
    // The centre moves the frame without resizing it: half of 100 by 50 is taken off (0, 0),
    // giving an origin of (-50, -25). Bounds keep their origin at zero whatever the frame's origin
    // is.
    v.setCenter({0, 0});
    EXPECT_EQ(v.frame(), Rect::make(-50, -25, 100, 50));
    EXPECT_EQ(v.bounds(), Rect::make(0, 0, 100, 50));
}

TEST(TextMeasureTest, WrapsAtWordsInTheDrawnFont) {
    const double line = TextMeasure::lineHeight(10);
    EXPECT_GT(line, 10);
    EXPECT_LT(line, 15);
    EXPECT_TRUE(TextMeasure::lines("", 10, 100).empty());
    EXPECT_EQ(TextMeasure::sizeOfText("", 10, 100), (Size{0, 0}));
    // A width of 0 means no limit, so this is the natural width of the text on one line. The cases
    // below take their limits from it rather than from fixed numbers that would depend on the
    // font.
    const Size hello = TextMeasure::sizeOfText("Hello world", 10, 0);
    EXPECT_EQ(hello.height, line);
    // A width that holds the text keeps one line; a point less breaks it at
    // the space.
    struct Case {
        const char* text;
        double width;
        std::size_t maxLines;
        std::vector<std::string> lines;
    };
    // A maxLines of 0 sets no limit. With a limit of 2, "one two three" loses its third line
    // without any mark of the cut, and an empty line between two breaks is kept as a line of its
    // own. The accented letters take two bytes each in UTF-8, so that case also checks that a
    // character is measured and kept whole.
    const std::vector<Case> cases = {
        {"Hello world", 0, 0, {"Hello world"}},
        {"Hello world", hello.width, 0, {"Hello world"}},
        {"Hello world", hello.width - 1, 0, {"Hello", "world"}},
        {"one\ntwo", 0, 0, {"one", "two"}},
        {"one\n\nthree", 0, 0, {"one", "", "three"}},
        {"one two three", TextMeasure::sizeOfText("three", 10, 0).width, 2, {"one", "two"}},
        {"\xC3\xA9t\xC3\xA9 ok",
         TextMeasure::sizeOfText("\xC3\xA9t\xC3\xA9", 10, 0).width,
         0,
         {"\xC3\xA9t\xC3\xA9", "ok"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto lines = TextMeasure::lines(c.text, 10, c.width, c.maxLines);
        EXPECT_EQ(lines, c.lines);
        const Size size = TextMeasure::sizeOfText(c.text, 10, c.width, c.maxLines);
        // Lines are a fraction of a point high; the total is rounded up.
        const double n = static_cast<double>(c.lines.size());
        // Allows one point of difference per line, to leave room for the rounding.
        EXPECT_NEAR(size.height, n * line, n);
        // A width of 0 is no limit, so there is nothing to hold the measured width against.
        if (c.width > 0) {
            EXPECT_LE(size.width, c.width);
        }
    }
    // A word wider than the line breaks between characters, every piece
    // within the width, nothing lost.
    const double narrow = TextMeasure::sizeOfText("abcd", 10, 0).width;
    const auto pieces = TextMeasure::lines("abcdefghijklmnop", 10, narrow);
    EXPECT_GE(pieces.size(), 4u);
    std::string joined;
    for (const auto& p : pieces) {
        EXPECT_LE(TextMeasure::sizeOfText(p, 10, 0).width, narrow);
        joined += p;
    }
    // The pieces join up to the very same word, so a break inside a word adds no hyphen and drops
    // no character.
    EXPECT_EQ(joined, "abcdefghijklmnop");
}

TEST(TextMeasureTest, MeasuresAProportionalFontThatScalesAndBolds) {
    // Glyphs have their own widths: no fixed advance per character.
    EXPECT_LT(TextMeasure::sizeOfText("iiii", 10, 0).width * 1.5,
              TextMeasure::sizeOfText("MMMM", 10, 0).width);
    const double at10 = TextMeasure::sizeOfText("Printing", 10, 0).width;
    // Doubling the font size doubles the width only to within a point, hence the tolerance. The
    // last argument of the call below asks for bold, after a width and a line limit of 0.
    EXPECT_NEAR(TextMeasure::sizeOfText("Printing", 20, 0).width, 2 * at10, 1.0);
    EXPECT_GT(TextMeasure::sizeOfText("Printing", 10, 0, 0, true).width, at10);
    EXPECT_GT(TextMeasure::lineHeight(20), TextMeasure::lineHeight(10));
}

TEST_F(ViewTreeTest, LabelSizeFollowsItsLinesAndShrinking) {
    Label l(Rect::make(0, 0, 40, 10));
    l.setFontSize(10);
    l.setText("Hello world");
    const Size oneLine = TextMeasure::sizeOfText("Hello world", 10, 0);
    // The rest of the test needs text wider than the 40 point label; if it fitted, there would be
    // neither wrapping nor shrinking to see, so the test stops here.
    ASSERT_GT(oneLine.width, 40);
    // One line: no wrapping, whatever the width.
    EXPECT_EQ(l.sizeThatFits({40, 1000}), oneLine);
    // Zero lines means as many as needed, and only then does the given width wrap the text, here
    // into its two words.
    l.setNumberOfLines(0);
    EXPECT_EQ(l.sizeThatFits({40, 1000}), TextMeasure::sizeOfText("Hello world", 10, 40));
    EXPECT_EQ(l.sizeThatFits({40, 1000}).height, 2 * TextMeasure::lineHeight(10));
    l.setBold(true);
    EXPECT_EQ(l.sizeThatFits({0, 0}).width, TextMeasure::sizeOfText("Hello world", 10, 0, 0, true).width);
    // Bold and the line count are set back because the expected sizes below are worked out from
    // oneLine, the width of the regular text on one line.
    l.setBold(false);
    l.setNumberOfLines(1);
    l.setAdjustsFontSizeToFitWidth(true);
    l.setMinimumScaleFactor(0.5);
    // The font shrinks by the ratio of the label's width to the text's. If the text were 50 points
    // wide, the size would be 10 * 40 / 50 = 8, above the floor of 10 * 0.5 = 5.
    EXPECT_DOUBLE_EQ(l.effectiveFontSize(), 10.0 * 40 / oneLine.width);
    EXPECT_LE(TextMeasure::sizeOfText("Hello world", l.effectiveFontSize(), 0).width, 40);
    // The floor is now 10 * 0.9 = 9, which is larger than the size that would fit, so the floor
    // wins and the text may stay wider than the label.
    l.setMinimumScaleFactor(0.9);
    EXPECT_DOUBLE_EQ(l.effectiveFontSize(), 9.0);
}

TEST_F(ViewTreeTest, TextViewGrowsWithItsWrappedText) {
    TextView t(Rect::make(0, 0, 110, 10));
    t.setFontSize(10);
    const double line = TextMeasure::lineHeight(10);
    const std::string longText = "a description long enough to wrap twice over";
    struct Case {
        // Zero stands for no width given, and the view then uses its own 110 points. Less 5 at
        // each side, the text wraps at 100; a given width of 160 wraps it at 150. Empty text still
        // takes the 8 + 8 = 16 points of margin.
        std::string text;
        double width;
        Size size;
    };
    // 8 points above and below the text, 5 at each side.
    const std::vector<Case> cases = {
        {"", 0, {110, 16}},
        {"short", 0, {110, 16 + line}},
        {longText, 0, {110, 16 + TextMeasure::sizeOfText(longText, 10, 100).height}},
        {longText, 160, {160, 16 + TextMeasure::sizeOfText(longText, 10, 150).height}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        t.setText(c.text);
        EXPECT_EQ(t.sizeThatFits({c.width, 0}), c.size);
    }
    EXPECT_GT(cases[2].size.height, cases[3].size.height);  // narrower: more lines
    // Wrapping twice makes at least three lines; one point per line is given up for rounding.
    EXPECT_GE(cases[2].size.height, 16 + 3 * (line - 1));
}

// Counts its layout passes, so a test can tell a pass that reached this view from one that only
// ran for the screen around it.
class CountingView : public View {
public:
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
};

class LayoutScreen : public ViewController {
public:
    // Made along with the screen and not in viewDidLoad, so it exists before the view is loaded
    // and the test can always reach it.
    std::shared_ptr<CountingView> inner = std::make_shared<CountingView>();
    int didLayout = 0;

protected:
    void viewDidLoad() override { view()->addSubview(inner); }
    void viewDidLayoutSubviews() override { ++didLayout; }
};

TEST_F(ViewTreeTest, LayoutRunsWhenSizesOrSubviewsChange) {
    auto screen = std::make_shared<LayoutScreen>();
    app().keyWindow()->setRootViewController(screen);
    EXPECT_EQ(screen->didLayout, 1);  // as it appeared
    EXPECT_EQ(screen->inner->layouts, 1);
    // Layout runs only if something has asked for it, so this call leaves the counts alone. Each
    // later change is followed by the same call before a count is read.
    screen->layoutViewIfNeeded();
    EXPECT_EQ(screen->didLayout, 1);                    // nothing changed
    screen->inner->setFrame(Rect::make(5, 5, 10, 10));  // moved and resized
    screen->layoutViewIfNeeded();
    EXPECT_EQ(screen->didLayout, 2);
    EXPECT_EQ(screen->inner->layouts, 2);
    // The size stays 10 by 10 and only the origin changes. Subviews are placed relative to their
    // superview, so the inner view has nothing to lay out again and its count stays at 2.
    screen->inner->setFrame(Rect::make(50, 50, 10, 10));  // only moved
    screen->layoutViewIfNeeded();
    EXPECT_EQ(screen->inner->layouts, 2);
    // A new subview asks for layout even though the inner view's own size is unchanged, which
    // takes its count from 2 to 3.
    screen->inner->addSubview(std::make_shared<View>());
    screen->layoutViewIfNeeded();
    EXPECT_EQ(screen->inner->layouts, 3);
}

}  // namespace
