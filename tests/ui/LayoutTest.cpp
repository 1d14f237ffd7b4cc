// Layout that holds without the screens' help: autoresizing masks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/UI/Autoresizing.h"
#include "Platform/UI/InterfaceLoader.h"
#include "tests/ui/UiTestFixture.h"

namespace {

using namespace platform;
using lumora::test::UiTest;

class LayoutTest : public UiTest {};

TEST_F(LayoutTest, AutoresizingSharesTheChangeAmongTheFlexibleParts) {
    // A 20x20 view 20 points from the top left of a 100x100 superview (60
    // points of margin on the far sides), which grows to 140x140 or shrinks
    // to 60x60; each axis follows its own bits.
    struct Case {
        const char* name;
        std::uint32_t mask;
        Size to;
        Rect frame;
    };
    const std::uint32_t left = ViewAutoresizingFlexibleLeftMargin, width = ViewAutoresizingFlexibleWidth,
                        right = ViewAutoresizingFlexibleRightMargin, top = ViewAutoresizingFlexibleTopMargin,
                        height = ViewAutoresizingFlexibleHeight,
                        bottom = ViewAutoresizingFlexibleBottomMargin;
    const Size grown{140, 140};
    const Case cases[] = {
        {"none: pinned to the top left", ViewAutoresizingNone, grown, Rect::make(20, 20, 20, 20)},
        {"left margin: pinned to the right", left, grown, Rect::make(60, 20, 20, 20)},
        {"width", width, grown, Rect::make(20, 20, 60, 20)},
        {"right margin: as pinned to the left", right, grown, Rect::make(20, 20, 20, 20)},
        {"top margin: pinned to the bottom", top, grown, Rect::make(20, 60, 20, 20)},
        {"height", height, grown, Rect::make(20, 20, 20, 60)},
        {"bottom margin", bottom, grown, Rect::make(20, 20, 20, 20)},
        // Two or three parts share in proportion: 20:20, 20:60, 20:20:60.
        {"left margin and width", left | width, grown, Rect::make(40, 20, 40, 20)},
        {"both margins", left | right, grown, Rect::make(30, 20, 20, 20)},
        {"width and right margin", width | right, grown, Rect::make(20, 20, 30, 20)},
        {"all across", left | width | right, grown, Rect::make(28, 20, 28, 20)},
        {"all down", top | height | bottom, grown, Rect::make(20, 28, 20, 28)},
        {"width and height", width | height, grown, Rect::make(20, 20, 60, 60)},
        {"margins on both axes", left | right | top | bottom, grown, Rect::make(30, 30, 20, 20)},
        {"shrinking margins", left | right, Size{60, 60}, Rect::make(10, 20, 20, 20)},
        {"shrinking below nothing", width, Size{60, 60}, Rect::make(20, 20, 0, 20)},
        {"the other axis unchanged", width | height, Size{140, 100}, Rect::make(20, 20, 60, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = std::make_shared<View>(Rect::make(0, 0, 100, 100));
        auto child = std::make_shared<View>(Rect::make(20, 20, 20, 20));
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        parent->setFrame(Rect{{5, 5}, c.to});
        EXPECT_EQ(child->frame(), c.frame);
        EXPECT_EQ(autoresizedFrame(Rect::make(20, 20, 20, 20), c.mask, {100, 100}, c.to), c.frame);
    }
    // Flexible parts that measured nothing share equally.
    EXPECT_EQ(autoresizedFrame(Rect::make(100, 0, 0, 10), width | right, {100, 10}, {140, 10}),
              Rect::make(100, 0, 20, 10));
}

TEST_F(LayoutTest, AutoresizingCascadesOnlyWhereSuperviewsAllowIt) {
    auto parent = std::make_shared<View>(Rect::make(0, 0, 100, 100));
    auto child = std::make_shared<View>(Rect::make(0, 0, 100, 50));
    auto grandchild = std::make_shared<View>(Rect::make(10, 10, 80, 30));
    child->setAutoresizingMask(ViewAutoresizingFlexibleWidth);
    grandchild->setAutoresizingMask(ViewAutoresizingFlexibleWidth);
    child->addSubview(grandchild);
    parent->addSubview(child);
    EXPECT_TRUE(parent->autoresizesSubviews());

    parent->setFrame(Rect::make(0, 0, 200, 100));
    EXPECT_EQ(child->frame(), Rect::make(0, 0, 200, 50));
    EXPECT_EQ(grandchild->frame(), Rect::make(10, 10, 180, 30));
    EXPECT_TRUE(child->needsLayout());

    // A moved superview moves nothing inside it.
    parent->setFrame(Rect::make(30, 30, 200, 100));
    EXPECT_EQ(child->frame(), Rect::make(0, 0, 200, 50));

    child->setAutoresizesSubviews(false);
    parent->setFrame(Rect::make(0, 0, 300, 100));
    EXPECT_EQ(child->frame(), Rect::make(0, 0, 300, 50));
    EXPECT_EQ(grandchild->frame(), Rect::make(10, 10, 180, 30)) << "its superview keeps it";
}

TEST_F(LayoutTest, InterfaceFilesGiveAnyViewAMask) {
    InterfaceBindings none;
    auto loaded = InterfaceLoader::loadText(R"({"objects": [{"class": "View", "frame": [0, 0, 320, 480],
        "children": [{"class": "Label", "frame": [20, 400, 280, 40],
                      "properties": {"autoresizingMask": ["flexibleWidth", "flexibleTopMargin"]}},
                     {"class": "View", "frame": [0, 0, 10, 10], "properties": {"autoresizingMask": []}}]}]})",
                                            none);
    ASSERT_TRUE(loaded.ok()) << loaded.error->description;
    auto root = loaded.objects.front();
    const auto& label = root->subviews().at(0);
    EXPECT_EQ(label->autoresizingMask(), ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleTopMargin);
    EXPECT_EQ(label->frame(), Rect::make(20, 400, 280, 40)) << "the file's frame, not stretched from nothing";
    EXPECT_EQ(root->subviews().at(1)->autoresizingMask(), ViewAutoresizingNone);
    root->setFrame(Rect::make(0, 0, 480, 320));
    EXPECT_EQ(label->frame(), Rect::make(20, 240, 440, 40))
        << "keeps to the bottom, as wide as the view less 40";

    for (const char* bad : {R"(["flexibleWidth", "stretchy"])", R"("flexibleWidth")", R"([1])"}) {
        SCOPED_TRACE(bad);
        auto broken = InterfaceLoader::loadText(
            std::string(R"({"objects": [{"class": "View", "properties": {"autoresizingMask": )") + bad +
                "}}]}",
            none);
        ASSERT_FALSE(broken.ok());
        EXPECT_EQ(broken.error->code, static_cast<int>(InterfaceError::BadProperty));
    }
}

}  // namespace
