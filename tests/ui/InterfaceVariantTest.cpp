// Variants of interface files: a base file plus the views it changes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/MainBundle.h"
#include "Platform/UI/InterfaceLoader.h"
#include "tests/ui/BannerOutlets.h"
#include "tests/ui/UiFixturesTest.h"

namespace {

using namespace platform;
using lumora::test::BannerOutlets;
using lumora::test::UiFixturesTest;

class InterfaceVariantTest : public UiFixturesTest {
protected:
    // Each call binds to the same o, so a second load writes into the same outlets as the first. A
    // test that loads twice has to copy what it wants to compare and reset o in between, or an
    // outlet the second file left unset would still show the first file's view.
    LoadedInterface load(const std::string& name) {
        InterfaceBindings b;
        o.bind(b);
        return InterfaceLoader::loadNamed(name, b);
    }
    BannerOutlets o;
};

TEST_F(InterfaceVariantTest, AVariantIsItsBaseWithTheViewsItNamesChanged) {
    auto base = load("BannerView");
    ASSERT_TRUE(base.ok()) << describeError(*base.error);
    // Text and frame are copied out now, because o is reset before the variant loads and both are
    // compared with the variant's tree further down.
    const std::string baseTree = base.objects[0]->describe();
    const Rect iconFrame = o.iconView->frame();

    // With the outlets emptied, a view found through o from here on was put there by the variant.
    o = BannerOutlets{};
    auto tall = load("BannerViewTall");
    ASSERT_TRUE(tall.ok()) << describeError(*tall.error);
    auto root = tall.objects[0];
    // Named by its id (it has no outlet): the frame replaced, a child added
    // after its own.
    EXPECT_EQ(root->frame(), Rect::make(0, 0, 320, 90));
    // The description compared below has lines for five subviews, so that text alone would not
    // show the sixth. Stopping on a wrong count also keeps back() from being called on an empty
    // list.
    ASSERT_EQ(root->subviews().size(), 6u);
    ASSERT_NE(o.progressView, nullptr);
    EXPECT_EQ(root->subviews().back(), o.progressView);
    EXPECT_EQ(o.progressView->frame(), Rect::make(10, 70, 300, 4));
    // Properties merge: one set, one removed (back to the default), the
    // rest as the base has them.
    EXPECT_EQ(o.notificationLabel->frame(), Rect::make(50, 10, 200, 50));
    EXPECT_EQ(o.notificationLabel->text(), "Tall");
    EXPECT_EQ(o.notificationLabel->numberOfLines(), 1u);
    EXPECT_EQ(o.notificationLabel->fontSize(), 14);
    EXPECT_EQ(o.notificationLabel->textColor(), (Color{255, 255, 255, 255}));
    // Actions merge the same way; the view keeps its outlet.
    o.cancelButton->sendActionsForControlEvents(ControlEventTouchUpInside);
    // The button is still reached as cancelButton, yet its touch now counts as a retry and not as
    // a cancel: the action changed while the outlet stayed.
    EXPECT_EQ(o.retries, 1);
    EXPECT_EQ(o.cancels, 0);
    EXPECT_EQ(o.cancelButton->currentBackgroundImage().name(), "ServiceDetails_BTN_Gray_N_");
    // What no change names is the base's.
    EXPECT_EQ(o.iconView->frame(), iconFrame);
    EXPECT_EQ(root->describe(),
              "View [banner]\n"
              "  ImageView image=notifications_PROC_ (missing)\n"
              "  ImageView image=icon_info_ (missing)\n"
              "  Label \"Tall\"\n"
              "  Button \"Retry\"\n"
              "  ProgressView 0%\n");
    EXPECT_NE(root->describe(), baseTree);

    // A variant of a variant: its changes land on the first one's result,
    // a view that one added included.
    o = BannerOutlets{};
    auto taller = load("BannerViewTaller");
    ASSERT_TRUE(taller.ok()) << describeError(*taller.error);
    // The second variant moves on by 30 from what the first set: the banner goes from 90 to 120
    // high and the added progress view from 70 to 100. The label's text comes through from the
    // variant in the middle.
    EXPECT_EQ(taller.objects[0]->frame(), Rect::make(0, 0, 320, 120));
    EXPECT_EQ(o.progressView->frame(), Rect::make(10, 100, 300, 4));
    EXPECT_EQ(o.notificationLabel->text(), "Tall");
}

TEST_F(InterfaceVariantTest, AVariantThatNoLongerMatchesItsBaseIsRefusedWhole) {
    struct Case {
        const char* name;
        std::string json;
        InterfaceError code;
    };
    // The changes are spliced in as raw JSON, so a base of NoSuchBanner with {} gives {"base":
    // "NoSuchBanner", "changes": {}}. Cases that break this outer shape are written out by hand.
    auto variant = [](const std::string& base, const std::string& changes) {
        return R"({"base": ")" + base + R"(", "changes": )" + changes + "}";
    };
    // Changes that do not fit the base give BadVariant, a base that cannot be found NotFound, a
    // wrong shape Malformed, and faults in the merged result the codes a plain file would get. In
    // the case of two changes of one view, iconView and icon both name the same view, so it would
    // be given two frames.
    const std::vector<Case> cases = {
        {"a name the base lacks", variant("BannerView", R"({"titleLabel": {"frame": [0, 0, 1, 1]}})"),
         InterfaceError::BadVariant},
        {"a base that is missing", variant("NoSuchBanner", "{}"), InterfaceError::NotFound},
        {"a base outside the folder", variant("../Interfaces/BannerView", "{}"), InterfaceError::NotFound},
        {"bases that lead back", variant("LoopA", "{}"), InterfaceError::BadVariant},
        {"removing what the base does not set",
         variant("BannerView", R"({"iconView": {"properties": {"alpha": null}}})"),
         InterfaceError::BadVariant},
        {"two changes of one view",
         variant("BannerView", R"({"iconView": {"frame": [0, 0, 1, 1]}, "icon": {"frame": [0, 0, 2, 2]}})"),
         InterfaceError::BadVariant},
        {"a change of a view it adds itself",
         variant("BannerView", R"({"root": {"addChildren": [{"class": "View", "id": "extra"}]},
                                   "extra": {"frame": [0, 0, 1, 1]}})"),
         InterfaceError::BadVariant},
        {"another class", variant("BannerView", R"({"iconView": {"class": "Label"}})"),
         InterfaceError::Malformed},
        {"other children", variant("BannerView", R"({"root": {"children": []}})"), InterfaceError::Malformed},
        {"objects beside the base", R"({"base": "BannerView", "changes": {}, "objects": []})",
         InterfaceError::Malformed},
        {"no changes", R"({"base": "BannerView"})", InterfaceError::Malformed},
        {"a base that is no name", R"({"base": 7, "changes": {}})", InterfaceError::Malformed},
        // The result is checked as any file is.
        {"a property of the wrong kind",
         variant("BannerView", R"({"iconView": {"properties": {"hidden": "yes"}}})"),
         InterfaceError::BadProperty},
        {"an outlet the owner lacks", variant("BannerView", R"({"iconView": {"outlet": "logo"}})"),
         InterfaceError::UnknownOutlet},
        {"a required outlet dropped", variant("BannerView", R"({"iconView": {"outlet": null}})"),
         InterfaceError::MissingOutlet},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Outlets are made anew for each case, so anyFilled() below cannot report a view left by
        // an earlier one.
        BannerOutlets outlets;
        InterfaceBindings b;
        outlets.bind(b);
        auto loaded = InterfaceLoader::loadText(c.json, b);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error->domain, "InterfaceLoader");
        EXPECT_EQ(loaded.error->code, static_cast<int>(c.code)) << loaded.error->description;
        EXPECT_TRUE(loaded.objects.empty());
        // In the case of the dropped outlet the other views still match, and even those must not
        // reach the owner.
        EXPECT_FALSE(outlets.anyFilled());
    }
    // A file whose base names itself loops as well; names are the file's
    // own, so two views may not share one.
    auto self = load("SelfVariant");
    // This one is loaded by name, because inline text has no name of its own for a base to lead
    // back to.
    ASSERT_FALSE(self.ok());
    EXPECT_EQ(self.error->code, static_cast<int>(InterfaceError::BadVariant));
    // The two views share an id in a plain file with no base, so the fault is one of shape and not
    // BadVariant. Empty bindings are enough, since neither view names an outlet.
    auto twice = InterfaceLoader::loadText(
        R"({"objects": [{"class": "View", "id": "a"}, {"class": "View", "id": "a"}]})", InterfaceBindings{});
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.error->code, static_cast<int>(InterfaceError::Malformed));
}

}  // namespace
