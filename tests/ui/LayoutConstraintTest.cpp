// Layout constraints: a view's top held by a named constant, declared by an
// interface file beside the view and bound to its owner like an outlet.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/InterfaceLoader.h"
#include "Platform/UI/LayoutConstraint.h"
#include "tests/ui/UiFixturesTest.h"

namespace {

using namespace platform;
using lumora::test::UiFixturesTest;

// The owner of tests/ui/fixtures/Interfaces/Rows.json and its variants.
struct RowOutlets {
    std::shared_ptr<View> firstRow;
    std::shared_ptr<View> secondRow;
    std::shared_ptr<LayoutConstraint> firstTop;
    std::shared_ptr<LayoutConstraint> secondTop;

    // Hands the loader the addresses of these members, so this object must stay in place until the
    // load is over. The first constraint is optional in all the tests; the second can be made so
    // for a file that drops it.
    InterfaceBindings bindings(bool secondTopRequired = true) {
        InterfaceBindings b;
        b.bindOutlet("firstRow", &firstRow);
        b.bindOutlet("secondRow", &secondRow);
        b.bindOptionalOutlet("firstTop", &firstTop);
        b.bindOutlet("secondTop", &secondTop, secondTopRequired);
        return b;
    }
};

class LayoutConstraintTest : public UiFixturesTest {};

TEST_F(LayoutConstraintTest, TheConstantMovesTheTopOfItsViewAndNothingElse) {
    auto view = std::make_shared<View>(Rect::make(10, 40, 280, 51));
    LayoutConstraint top(view, 40);
    EXPECT_EQ(top.firstItem(), view);
    // Setting the constant writes the view's top at once, with no layout pass in between: 40
    // becomes 0, then 153, while x, width and height keep 10, 280 and 51.
    top.setConstant(0);
    EXPECT_EQ(view->frame(), Rect::make(10, 0, 280, 51));
    top.setConstant(153);
    EXPECT_EQ(top.constant(), 153);
    EXPECT_EQ(view->frame(), Rect::make(10, 153, 280, 51));

    // The constraint does not keep its view; the constant stays readable.
    view.reset();
    // The test held the last shared reference, so the constraint now has nothing to move and
    // setting it changes the number alone.
    EXPECT_EQ(top.firstItem(), nullptr);
    top.setConstant(7);
    EXPECT_EQ(top.constant(), 7);
}

TEST_F(LayoutConstraintTest, AFileDeclaresTheConstraintOfAViewAtItsTop) {
    RowOutlets o;
    auto loaded = InterfaceLoader::loadNamed("Rows", o.bindings());
    ASSERT_TRUE(loaded.ok()) << describeError(*loaded.error);
    ASSERT_TRUE(o.secondTop);
    EXPECT_EQ(o.firstTop, nullptr);  // optional, and the file declares none
    EXPECT_EQ(o.secondTop->firstItem(), o.secondRow);
    EXPECT_EQ(o.secondTop->constant(), 51);
    // Pulling the second row up from 51 to 0 lays it over the first, which stays where it was: a
    // constraint moves its own view and pushes no neighbour.
    o.secondTop->setConstant(0);
    EXPECT_EQ(o.secondRow->frame(), Rect::make(10, 0, 280, 51));
    EXPECT_EQ(o.firstRow->frame(), Rect::make(0, 0, 300, 51));

    // A variant moves a constraint to another view; its constant is where
    // that view ends up after the variant's own changes.
    RowOutlets v;
    // This variant drops secondTop, so the bindings make it optional; with the default the load
    // would end in MissingOutlet. The constant comes out as 5, the y of the frame set in the same
    // change.
    auto variant = InterfaceLoader::loadText(R"({"base": "Rows", "changes": {
        "secondRow": {"topConstraint": null},
        "firstRow": {"topConstraint": "firstTop", "frame": [0, 5, 300, 51]}}})",
                                             v.bindings(false));
    ASSERT_TRUE(variant.ok()) << describeError(*variant.error);
    EXPECT_EQ(v.secondTop, nullptr);
    ASSERT_TRUE(v.firstTop);
    EXPECT_EQ(v.firstTop->firstItem(), v.firstRow);
    EXPECT_EQ(v.firstTop->constant(), 5);
}

TEST_F(LayoutConstraintTest, AConstraintTheOwnerDoesNotTakeFailsTheWholeFile) {
    struct Case {
        const char* name;
        std::string secondRow;
        InterfaceError code;
    };
    // The object is left open: a case adds its own keys and the closing brace, and the last case
    // adds the brace alone.
    const std::string row = R"({"class": "View", "frame": [0, 51, 300, 51], "outlet": "secondRow")";
    const std::vector<Case> cases = {
        {"not a name", row + R"(, "topConstraint": 51})", InterfaceError::Malformed},
        {"a constraint the owner lacks", row + R"(, "topConstraint": "thirdTop"})",
         InterfaceError::UnknownOutlet},
        {"a view's outlet named as a constraint", row + R"(, "topConstraint": "firstRow"})",
         InterfaceError::UnknownOutlet},
        {"a constraint named as a view's outlet",
         row + R"(, "topConstraint": "secondTop", "children": [{"class": "View", "outlet": "firstTop"}]})",
         InterfaceError::UnknownOutlet},
        {"one constraint on two views",
         row +
             R"(, "topConstraint": "secondTop", "children": [{"class": "View", "topConstraint": "secondTop"}]})",
         InterfaceError::DuplicateOutlet},
        {"a required constraint left out", row + "}", InterfaceError::MissingOutlet},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RowOutlets o;
        // The row under test follows a good firstRow, which satisfies the other required outlet,
        // so the error a case gets is due to its own row.
        auto loaded = InterfaceLoader::loadText(
            R"({"objects": [{"class": "View", "children": [{"class": "View", "outlet": "firstRow"}, )" +
                c.secondRow + "]}]}",
            o.bindings());
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error->code, static_cast<int>(c.code)) << loaded.error->description;
        // The view for firstRow is a good one in these files, yet its outlet stays null too: a
        // refused file hands over nothing.
        EXPECT_FALSE(o.firstRow || o.secondRow || o.firstTop || o.secondTop) << "no outlet is touched";
    }
}

}  // namespace
