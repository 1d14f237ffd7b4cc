// The directory grid's groups, its page on a phone and a tablet (rows,
// heads, gaps), the nearest-first order and what each tile shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Kit/Helpers/NumberHelper.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextMeasure.h"
#include "tests/destinationgrid/DirectoryGridFixture.h"

namespace lumora::test {
namespace {

using platform::Rect;

// One group head as the page shows it: the divider, the icon and the text.
struct ShownHead {
    // The divider comes first because it opens a head. The other fields stay empty when no icon or
    // text follows it, so an incomplete head fails the comparison.
    Rect line;
    std::string icon;
    Rect iconFrame;
    std::string text;
    Rect textFrame;
};

// Rebuilds the heads from the order of the page's subviews: a divider picture starts a new head,
// and the pictures and labels after it fill that head until the next divider. The label above the
// first divider is the page header and is passed over, because there is no head yet to take it.
std::vector<ShownHead> headsOn(const platform::ScrollView& page) {
    std::vector<ShownHead> heads;
    for (const auto& view : page.subviews()) {
        if (auto image = std::dynamic_pointer_cast<platform::ImageView>(view)) {
            if (image->image().name() == DirectoryPrintingGrid::kSectionLine) {
                heads.push_back({image->frame(), {}, {}, {}, {}});
            } else if (!heads.empty()) {
                // A picture that is not the divider counts as the icon of the latest head. If two
                // followed one divider, the later one would win.
                heads.back().icon = image->image().name();
                heads.back().iconFrame = image->frame();
            }
        } else if (auto label = std::dynamic_pointer_cast<platform::Label>(view); label && !heads.empty()) {
            heads.back().text = label->text();
            heads.back().textFrame = label->frame();
        }
    }
    return heads;
}

// Relies on the header being the first view added to the page. The result is null when that view
// is not a label, and the call needs a page that exists.
std::shared_ptr<platform::Label> headerOf(const DirectoryPrintingGrid& grid) {
    return std::dynamic_pointer_cast<platform::Label>(grid.page()->subviews().front());
}

class DirectoryGridPageTest : public DirectoryGridTest {
protected:
    // The top of the first row below the header.
    static double firstRowTop(const DirectoryPrintingGrid& grid, bool fullySupported) {
        // The row starts 10 below the header, and 5 lower again when there are fully supported
        // directories. A header that starts at 15 and is 20 high ends at 35, so the row starts at
        // 50 with such directories and at 45 without.
        return headerOf(grid)->frame().maxY() + 10 + (fullySupported ? 5 : 0);
    }
    static std::vector<Rect> tileFrames(const DirectoryPrintingGrid& grid) {
        std::vector<Rect> out;
        for (const auto& tile : grid.tiles()) out.push_back(tile->frame());
        return out;
    }
    // Tiles have one size on phone and tablet, 148 x 100; only their margins differ.
    static Rect tileAt(double x, double y) { return Rect::make(x, y, 148, 100); }
};

TEST_F(DirectoryGridPageTest, GroupsBySupportOfThePendingContent) {
    // The same mail in two forms. Only one of them counts for a given directory, which is why the
    // case that uses them expects no partly supported directory: each takes the one that counts or
    // takes nothing.
    const PendingContent renditions = {pendingMailBody("Email Message.html"),
                                       pendingMailBody("Email Message.mht")};
    struct Case {
        const char* what;
        PendingContent content;
        std::vector<GridDirectory> directories;
        // The names expected in each group, in order. None of the cases gives a distance, so the
        // nearest-first sort leaves the directories in the order of the list.
        std::vector<std::string> full, partial, none;
    };
    // In the case of the photo and the document, a directory without a capabilities record counts
    // as taking nothing, yet with nothing pending it counts as fully supporting. In the mail case
    // the directory without a type takes only mht and is still fully supported, so it is judged
    // like an enterprise one.
    const std::vector<Case> cases = {
        {"nothing pending: every directory takes it all",
         {},
         {{"text only", "PPL", std::nullopt, "txt"},
          {"nothing stored", "PARTNER", std::nullopt, std::nullopt}},
         {"text only", "nothing stored"},
         {},
         {}},
        {"a photo and a document",
         photoAndDocument(),
         {{"takes none", "PPL", std::nullopt, "txt"},
          {"takes both", "PARTNER", std::nullopt, "jpg,pdf"},
          {"takes the photo", "PPL", std::nullopt, "jpg"},
          {"no capabilities", "PARTNER", std::nullopt, std::nullopt},
          {"takes both too", "PPL", std::nullopt, "pdf,jpg"}},
         {"takes both", "takes both too"},
         {"takes the photo"},
         {"takes none", "no capabilities"}},
        {"both renditions of a mail: enterprise counts .mht, the others .html",
         renditions,
         {{"enterprise mht", "ENTERPRISE", std::nullopt, "mht"},
          {"enterprise html", "ENTERPRISE", std::nullopt, "html"},
          {"public html", "PPL", std::nullopt, "html"},
          {"public mht", "PPL", std::nullopt, "mht"},
          {"untyped mht", std::nullopt, std::nullopt, "mht"}},
         {"enterprise mht", "public html", "untyped mht"},
         {},
         {"enterprise html", "public mht"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto list = makeDirectories(c.directories);
        auto grid = makeGrid(c.content, nullptr);
        grid->informNearbyDidFinishLoading(list);
        // Grouping must leave the grid's own list as it was handed over; only the three groups
        // divide it up.
        EXPECT_EQ(grid->directories(), list);
        EXPECT_EQ(namesOf(grid->directoriesCompatible()), c.full);
        EXPECT_EQ(namesOf(grid->directoriesPartialCompatible()), c.partial);
        EXPECT_EQ(namesOf(grid->directoriesNotCompatible()), c.none);
        // One tile per directory, in group order.
        std::vector<std::string> tiles;
        for (const auto& tile : grid->tiles()) tiles.push_back(tile->directoryId());
        // The expected ids are taken from the grid's own groups, which were checked just above, so
        // this part tests only that the tiles follow them one for one, without a gap or a repeat.
        std::vector<std::string> expected;
        for (const auto* group : {&grid->directoriesCompatible(), &grid->directoriesPartialCompatible(),
                                  &grid->directoriesNotCompatible()}) {
            for (const auto& directory : *group) expected.push_back(*directory->DirectoryId());
        }
        EXPECT_EQ(tiles, expected);
    }
}

TEST_F(DirectoryGridPageTest, APhonePageHoldsTwoTilesARowBelowTheHeader) {
    auto grid = makeGrid(photoAndDocument(), nullptr);
    EXPECT_FALSE(grid->page()) << "nothing is drawn before the first list";
    EXPECT_EQ(grid->backgroundColor(), platform::Color::fromRgb(242, 242, 242));
    EXPECT_EQ(grid->tileMargin(), 8);
    EXPECT_EQ(grid->tileLeftPadding(), 8);
    grid->informNearbyDidFinishLoading(makeDirectories({{"one"}, {"two"}, {"three"}}));

    const auto page = grid->page();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->tag(), DirectoryPrintingGrid::kPageTag);
    // The page must also be reachable through its tag from the grid, and be the same object as the
    // one the accessor returns.
    EXPECT_EQ(grid->viewWithTag(DirectoryPrintingGrid::kPageTag), page.get());
    EXPECT_EQ(page->frame(), Rect::make(0, 0, 320, 460));
    const auto header = headerOf(*grid);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->text(), platform::localizedString("hint98"));
    EXPECT_NE(header->text(), "hint98") << "the text is in the table";
    EXPECT_TRUE(header->isBold());
    EXPECT_EQ(header->fontSize(), 13);
    EXPECT_EQ(header->textColor(), platform::Color::fromRgb(60, 60, 60));
    EXPECT_EQ(header->textAlignment(), platform::TextAlignment::Center);
    EXPECT_EQ(header->frame().origin, (platform::Point{10, 15}));
    EXPECT_EQ(header->frame().width(), 300);
    EXPECT_GT(header->frame().height(), 0);

    const double top = firstRowTop(*grid, true);
    // The second tile starts at 8 + 148 + 8 = 164 and ends at 312, which leaves exactly the margin
    // of 8 in a width of 320. The third has no room and goes one row down, 100 + 8 = 108 lower.
    EXPECT_EQ(tileFrames(*grid), (std::vector<Rect>{tileAt(8, top), tileAt(164, top), tileAt(8, top + 108)}));
    // The height is the top of the last row plus the tile, the margin below it and 15 more. With a
    // first row at 50 that is 50 + 108 + 100 + 8 + 15 = 281.
    EXPECT_EQ(page->contentSize(), (platform::Size{320, top + 108 + 100 + 8 + 15}));
    EXPECT_TRUE(headsOn(*page).empty());
    EXPECT_FALSE(grid->enterpriseTimer()) << "no enterprise directory, nothing to watch";
}

TEST_F(DirectoryGridPageTest, TheEnterpriseTileStartsTheRowTheFullySupportedContinue) {
    const auto enterprise = makeDirectory({"Office", "ENTERPRISE"});
    auto grid = makeGrid(photoAndDocument(), enterprise);
    grid->informNearbyDidFinishLoading(makeDirectories({{"one"}, {"two"}, {"three"}}));
    const double top = firstRowTop(*grid, true);
    // Four tiles fill two rows of two: the enterprise tile takes the first place and moves the
    // three others on by one.
    EXPECT_EQ(tileFrames(*grid), (std::vector<Rect>{tileAt(8, top), tileAt(164, top), tileAt(8, top + 108),
                                                    tileAt(164, top + 108)}));
    EXPECT_EQ(grid->tiles().front()->directoryId(), enterprise->DirectoryId());

    // With an empty list: the header and the enterprise tile alone.
    grid->informNearbyDidFinishLoading({});
    ASSERT_TRUE(grid->page());
    EXPECT_TRUE(headerOf(*grid));
    // The extra 5 above the row belongs to the fully supported group, so it is missing here
    // although the enterprise tile stands in the same place.
    EXPECT_EQ(tileFrames(*grid), (std::vector<Rect>{tileAt(8, firstRowTop(*grid, false))}));
    EXPECT_TRUE(grid->enterpriseTimer() && grid->enterpriseTimer()->isValid());
    EXPECT_EQ(grid->enterprise(), enterprise);
}

TEST_F(DirectoryGridPageTest, EachGroupHeadStartsItsOwnRowOnlyAfterATile) {
    struct Case {
        const char* what;
        bool enterprise;
        std::vector<GridDirectory> directories;
        // Tiles before each head, and after it.
        std::vector<std::size_t> tilesBeforeHead;
        // Keys of the localization table, not the texts themselves: notification44 heads the
        // partly supported group and notification45 the unsupported one.
        std::vector<std::string> headTexts;
    };
    const std::vector<Case> cases = {
        {"partly supported right after the header",
         false,
         {{"photo only", "PPL", {}, "jpg"}},
         {0},
         {"notification44"}},
        {"fully then partly", false, {{"both"}, {"photo only", "PPL", {}, "jpg"}}, {1}, {"notification44"}},
        {"partly then not",
         false,
         {{"photo only", "PPL", {}, "jpg"}, {"none", "PPL", {}, "txt"}},
         {0, 1},
         {"notification44", "notification45"}},
        {"not supported right after the header",
         false,
         {{"none", "PPL", {}, "txt"}},
         {0},
         {"notification45"}},
        {"enterprise then not", true, {{"none", "PPL", {}, "txt"}}, {1}, {"notification45"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto grid =
            makeGrid(photoAndDocument(), c.enterprise ? makeDirectory({"Office", "ENTERPRISE"}) : nullptr);
        grid->informNearbyDidFinishLoading(makeDirectories(c.directories));
        const auto heads = headsOn(*grid->page());
        ASSERT_EQ(heads.size(), c.headTexts.size());
        const auto tiles = grid->tiles();
        // Where the first row would start. It stays the reference for a head with no tile before
        // it, and the enterprise tile does not count for the extra 5.
        double y = firstRowTop(*grid, !grid->directoriesCompatible().empty());
        for (std::size_t i = 0; i < heads.size(); ++i) {
            SCOPED_TRACE(c.headTexts[i]);
            // A head after a tile starts a new row; under the header it does not.
            if (c.tilesBeforeHead[i] > 0) y = tiles[c.tilesBeforeHead[i] - 1]->frame().minY() + 108;
            const bool partial = c.headTexts[i] == "notification44";
            // The divider spans the page from 10 below the row's start. The icon and the text
            // start 10 lower than the divider, and the group's first tile 55 below the row's
            // start, clear of them all.
            EXPECT_EQ(heads[i].line, Rect::make(0, y + 10, 320, 26));
            EXPECT_EQ(heads[i].icon, partial ? "status_alert_" : "status_error_");
            EXPECT_EQ(heads[i].iconFrame, Rect::make(10, y + 20, 20, 20));
            EXPECT_EQ(heads[i].text, platform::localizedString(c.headTexts[i]));
            EXPECT_EQ(heads[i].textFrame, Rect::make(40, y + 20, 280, 24));
            // The group's first tile follows its head.
            EXPECT_EQ(tiles[c.tilesBeforeHead[i]]->frame(), tileAt(8, y + 55));
        }
        // The last tile is always in the last row, so its top gives the height of the content
        // whatever groups come before it.
        const double lastTop = tiles.back()->frame().minY();
        EXPECT_EQ(grid->page()->contentSize().height, lastTop + 100 + 8 + 15);
    }
}

TEST_F(DirectoryGridPageTest, EmptyListWithoutEnterpriseLeavesTheGridBlank) {
    auto grid = makeGrid(photoAndDocument(), nullptr);
    grid->informNearbyDidFinishLoading({});
    EXPECT_FALSE(grid->page());
    EXPECT_TRUE(grid->subviews().empty());
    // Without an enterprise directory there is no tile to watch, so no timer may be started.
    EXPECT_FALSE(grid->enterpriseTimer());

    // A page that was there goes again.
    grid->informNearbyDidFinishLoading(makeDirectories({{"one"}}));
    ASSERT_TRUE(grid->page());
    // An empty list has to undo the earlier one completely: the page is taken out of the grid and
    // the groups are emptied, so no tile of the old list remains.
    grid->informNearbyDidFinishLoading({});
    EXPECT_FALSE(grid->page());
    EXPECT_TRUE(grid->subviews().empty());
    EXPECT_TRUE(grid->directoriesCompatible().empty());
}

TEST_F(DirectoryGridPageTest, ATabletPageHasWiderMarginsAndRowsFollowTheWidth) {
    // The profile is set before the grid is made, because the wider margins are expected as soon
    // as the grid exists, before it has any list.
    app().setDeviceProfile(*platform::DeviceState::profileNamed("tablet"));
    auto grid = makeGrid(photoAndDocument(), nullptr, 768, 900);
    EXPECT_EQ(grid->tileMargin(), 12);
    EXPECT_EQ(grid->tileLeftPadding(), 36);
    grid->informNearbyDidFinishLoading(makeDirectories({{"1"}, {"2"}, {"3"}, {"4"}, {"5"}}));
    const double top = firstRowTop(*grid, true);
    // Each tile starts 148 + 12 = 160 after the one before: 36, 196, 356, 516. A fifth would start
    // at 676 and end at 824, beyond the width of 768, so it starts the next row, 100 + 12 = 112
    // lower.
    EXPECT_EQ(tileFrames(*grid), (std::vector<Rect>{tileAt(36, top), tileAt(196, top), tileAt(356, top),
                                                    tileAt(516, top), tileAt(36, top + 112)}));

    // Turned: the page is built again for the new width, with five a row.
    grid->setFrame(Rect::make(0, 0, 1024, 644));
    grid->layoutIfNeeded();
    EXPECT_EQ(grid->page()->frame(), Rect::make(0, 0, 1024, 644));
    EXPECT_EQ(grid->tiles().back()->frame(), tileAt(676, firstRowTop(*grid, true)));
    EXPECT_EQ(grid->tiles().size(), 5u);
}

TEST_F(DirectoryGridPageTest, NearestFirstIsAStableOrderWithMissingDistancesLast) {
    struct Case {
        const char* what;
        std::vector<GridDirectory> directories;
        std::vector<std::string> order;
    };
    // A distance counts only when it is a finite number above zero; everything else goes last, in
    // the order of the list. The text 1e39 is above the largest single-precision number, about
    // 3.4e38, and is treated as missing. Numbers are read from the start of the text, so "12.5m"
    // is 12.5 and " 1 " is 1, which puts "spaces" before "units".
    const std::vector<Case> cases = {
        {"ascending", {{"c", "PPL", "300"}, {"a", "PPL", "100"}, {"b", "PPL", "200.5"}}, {"a", "b", "c"}},
        {"ties keep the list's order",
         {{"x", "PPL", "50"}, {"y", "PPL", "10"}, {"z", "PPL", "50"}, {"w", "PPL", "10"}},
         {"y", "w", "x", "z"}},
        {"zero is no distance",
         {{"zero", "PPL", "0"}, {"known", "PPL", "5"}, {"zero too", "PPL", "0.0"}},
         {"known", "zero", "zero too"}},
        {"no nearest location",
         {{"none", "PPL"}, {"known", "PPL", "5"}, {"none too", "PPL"}},
         {"known", "none", "none too"}},
        {"texts that are no distance",
         {{"nan", "PPL", "nan"},
          {"inf", "PPL", "inf"},
          {"negative", "PPL", "-3"},
          {"empty", "PPL", ""},
          {"word", "PPL", "far"},
          {"known", "PPL", "7"},
          {"too large", "PPL", "1e39"},
          {"NaN", "PPL", "NaN"}},
         {"known", "nan", "inf", "negative", "empty", "word", "too large", "NaN"}},
        {"a leading number counts",
         {{"units", "PPL", "12.5m"}, {"spaces", "PPL", " 1 "}},
         {"spaces", "units"}},
        {"all missing: the list's order",
         {{"p", "PPL"}, {"q", "PPL", "0"}, {"r", "PPL", "-1"}},
         {"p", "q", "r"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = makeDirectories(c.directories);
        // Sorts the vector in place, so the list itself is compared afterwards.
        DirectoryPrintingGrid::sortNearestFirst(list);
        EXPECT_EQ(namesOf(list), c.order);
    }
    // Many equal keys among missing ones: still a permutation in list order.
    std::vector<GridDirectory> many;
    std::vector<std::string> expected;
    // Every third directory, from 0 to 39, has the text nan: 14 of the 40. The other 26 share the
    // distance 8. NaN is neither less than nor greater than any number, so a comparison that let
    // it through would give a sort contradictory answers and could lose the order of the list.
    for (int i = 0; i < 40; ++i) {
        const std::string name = std::to_string(i);
        many.push_back(
            {name, "PPL", i % 3 == 0 ? std::optional<std::string>("nan") : std::optional<std::string>("8")});
    }
    // The first pass collects the numbers not divisible by 3, which have a distance, and the
    // second the rest: 1, 2, 4, 5 and so on to 38, then 0, 3, 6 to 39.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 40; ++i) {
            // For 4 both sides are true in the first pass, so it is added there. For 3 the sides
            // differ in the first pass and agree, both false, in the second.
            if ((i % 3 != 0) == (pass == 0)) expected.push_back(std::to_string(i));
        }
    }
    auto list = makeDirectories(many);
    DirectoryPrintingGrid::sortNearestFirst(list);
    EXPECT_EQ(namesOf(list), expected);
}

TEST_F(DirectoryGridPageTest, GroupsGoNearestFirstWithDistancesOnlyWhenLocationUseIsAuthorised) {
    // Both groups are given out of order, so that a sorted result differs from the order of the
    // list in each of them.
    const std::vector<GridDirectory> fields = {{"far", "PPL", "9000"},
                                               {"unknown", "PPL"},
                                               {"near", "PPL", "1500"},
                                               {"partial far", "PPL", "800", "jpg"},
                                               {"partial near", "PPL", "20", "jpg"}};
    for (const auto status : {platform::LocationAuthorizationStatus::AuthorizedAlways,
                              platform::LocationAuthorizationStatus::Denied,
                              platform::LocationAuthorizationStatus::NotDetermined}) {
        const bool authorised = status == platform::LocationAuthorizationStatus::AuthorizedAlways;
        SCOPED_TRACE(authorised ? "authorised" : "not authorised");
        // Replaces the status set by the fixture, and does so before the list arrives, because the
        // groups are put in order when the grid receives it.
        platform::LocationManager::setAuthorizationStatus(status);
        auto grid = makeGrid(photoAndDocument(), nullptr);
        grid->informNearbyDidFinishLoading(makeDirectories(fields));
        // Sorting works inside each group: "partial near" at 20 is closer than "near" at 1500 and
        // still stays among the partly supported. Without authorisation both groups keep the order
        // of the list.
        EXPECT_EQ(namesOf(grid->directoriesCompatible()),
                  authorised ? (std::vector<std::string>{"near", "far", "unknown"})
                             : (std::vector<std::string>{"far", "unknown", "near"}));
        EXPECT_EQ(namesOf(grid->directoriesPartialCompatible()),
                  authorised ? (std::vector<std::string>{"partial near", "partial far"})
                             : (std::vector<std::string>{"partial far", "partial near"}));
        for (const auto& directory : grid->directoriesCompatible()) {
            const auto face = faceOf(*tileOf(*grid, *directory));
            ASSERT_TRUE(face);
            const auto distance = DirectoryPrintingGrid::nearestDistanceOf(*directory);
            // Both conditions are needed. The directory named "unknown" has no nearest location,
            // so its distance stays hidden even when location use is authorised.
            const bool shown = authorised && distance.has_value();
            EXPECT_EQ(face->closesStoreValue()->isHidden(), !shown) << *directory->Name();
            EXPECT_EQ(face->closesStoreLabel()->isHidden(), !shown);
            EXPECT_EQ(face->closesStoreIcon()->isHidden(), !shown);
            if (shown) {
                // The expected text comes from the same helper the app has for distances, so this
                // checks which distance is shown and not how it is written.
                EXPECT_EQ(face->closesStoreValue()->text(), NumberHelper::stringWithDistance(*distance));
            }
        }
    }
}

TEST_F(DirectoryGridPageTest, EachTileCarriesItsDirectoryPicturesAndMarks) {
    const auto enterprise = makeDirectory({"Office", "ENTERPRISE"});
    auto grid = makeGrid(photoAndDocument(), enterprise);
    // One directory for each group, and one without a type. The last takes the fixture's default
    // of jpg and pdf, so it belongs to the fully supported group although it stands at the end of
    // the list.
    const auto list = makeDirectories({{"Copy Corner", "PPL", "250"},
                                       {"City Library", "PARTNER", std::nullopt, "jpg"},
                                       {"Text Shop", "PPL", std::nullopt, "txt"},
                                       {"Untyped", std::nullopt}});
    grid->informNearbyDidFinishLoading(list);
    struct Expected {
        std::shared_ptr<LMDirectory> directory;
        std::string type;
        const char* normal;
        const char* pressed;
        bool enterpriseMark;
    };
    // Listed in the order of the tiles, not of the list: the enterprise tile, the fully supported
    // directories, the partly supported one and the unsupported one. That is why list[3] stands
    // before list[1].
    const Expected expected[] = {
        {enterprise, "ENTERPRISE", DirectoryPrintingGrid::kEnterpriseTileNormal,
         DirectoryPrintingGrid::kEnterpriseTilePressed, true},
        {list[0], "PPL", DirectoryPrintingGrid::kFullTileNormal, DirectoryPrintingGrid::kFullTilePressed,
         false},
        // A directory without a Type is an enterprise one: the reachability
        // check gives it the enterprise face; its pressed face stays its group's.
        {list[3], "", DirectoryPrintingGrid::kEnterpriseTileNormal, DirectoryPrintingGrid::kFullTilePressed,
         true},
        {list[1], "PARTNER", DirectoryPrintingGrid::kPartialTileNormal,
         DirectoryPrintingGrid::kPartialTilePressed, false},
        {list[2], "PPL", DirectoryPrintingGrid::kNoSupportTileNormal,
         DirectoryPrintingGrid::kNoSupportTilePressed, false},
    };
    const auto tiles = grid->tiles();
    // Stops the test on a mismatch, since the loop below uses one index for both sequences and
    // could run past the end of the shorter.
    ASSERT_EQ(tiles.size(), std::size(expected));
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const auto& tile = *tiles[i];
        const auto& e = expected[i];
        SCOPED_TRACE(e.directory->Name().value_or("?"));
        EXPECT_EQ(tile.directoryId(), e.directory->DirectoryId());
        EXPECT_EQ(tile.accessibilityLabel(), e.directory->DirectoryId());
        // A missing type reaches the tile as an empty text, which is also what the delegate would
        // be given on a tap.
        EXPECT_EQ(tile.directoryType(), e.type);
        EXPECT_EQ(tile.buttonType(), platform::ButtonType::Custom);
        EXPECT_TRUE(tile.clipsToBounds());
        EXPECT_EQ(tile.backgroundImageForState(platform::ControlStateNormal).name(), e.normal);
        EXPECT_EQ(tile.backgroundImageForState(platform::ControlStateHighlighted).name(), e.pressed);
        EXPECT_EQ(tile.backgroundImageForState(platform::ControlStateSelected).name(), e.pressed);
        // The width is checked besides the name, so a picture of no size fails even when its name
        // is right.
        EXPECT_FALSE(tile.backgroundImageForState(platform::ControlStateNormal).size().width == 0)
            << "the picture is one of the project's";
        const auto face = faceOf(tile);
        ASSERT_TRUE(face);
        // If the face took touches, a tap on its labels would end there and the tile would send no
        // action.
        EXPECT_FALSE(face->isUserInteractionEnabled()) << "the tile takes the taps";
        EXPECT_EQ(face->frame(), Rect::make(0, 0, 148, 100));
        // No logo has arrived: the name stands for it.
        EXPECT_EQ(face->nameLabel()->text(), e.directory->Name());
        EXPECT_EQ(face->enterpriseLabel()->isHidden(), !e.enterpriseMark);
        EXPECT_EQ(face->enterpriseLabel()->text(), platform::localizedString("Enterprise"));
        EXPECT_TRUE(face->offlineLabel()->isHidden()) << "the server is reachable";
    }
    EXPECT_EQ(grid->describe().find("(missing)"), std::string::npos) << grid->describe();
}

TEST_F(DirectoryGridPageTest, AFreshTileFaceHasItsMarksHiddenAndTheirTexts) {
    // Loaded without a grid or a directory, so this shows the state each tile starts from before
    // the grid fills it in.
    const auto face = DirectoryGridTile::viewFromNib();
    ASSERT_TRUE(face);
    EXPECT_EQ(face->frame(), Rect::make(0, 0, 148, 100));
    ASSERT_TRUE(face->directoryLogo() && face->nameLabel() && face->enterpriseLabel() &&
                face->closesStoreLabel() && face->closesStoreValue() && face->closesStoreIcon() &&
                face->offlineLabel());
    // The marks are hidden at first, so a mark shows on a tile only where something turns it on.
    // Each must also be a direct child of the face.
    for (const auto& mark : std::vector<std::shared_ptr<platform::View>>{
             face->enterpriseLabel(), face->closesStoreLabel(), face->closesStoreValue(),
             face->closesStoreIcon(), face->offlineLabel()}) {
        EXPECT_TRUE(mark->isHidden());
        EXPECT_EQ(mark->superview(), face.get());
    }
    EXPECT_FALSE(face->nameLabel()->isHidden());
    EXPECT_EQ(face->nameLabel()->numberOfLines(), 2u);
    EXPECT_TRUE(face->nameLabel()->isBold());
    EXPECT_EQ(face->nameLabel()->textAlignment(), platform::TextAlignment::Center);
    EXPECT_EQ(face->closesStoreIcon()->image().name(), "icon_distance_");
    // Each label is paired with the key of its text. The key is also printed on a failure, to tell
    // which of the three does not fit.
    for (const auto& [label, key] :
         {std::pair{face->enterpriseLabel(), "Enterprise"},
          std::pair{face->closesStoreLabel(), "Closest Store"}, std::pair{face->offlineLabel(), "Offline"}}) {
        EXPECT_EQ(label->text(), platform::localizedString(key));
        EXPECT_FALSE(label->text().empty());
        // The text fits its place at the smallest size the label may take.
        const double smallest = label->fontSize() * label->minimumScaleFactor();
        EXPECT_LE(platform::TextMeasure::sizeOfText(label->text(), smallest, 0, 1, label->isBold()).width,
                  label->frame().width())
            << key;
    }
    // Two faces do not share views.
    EXPECT_NE(DirectoryGridTile::viewFromNib()->nameLabel(), face->nameLabel());
}

}  // namespace
}  // namespace lumora::test
