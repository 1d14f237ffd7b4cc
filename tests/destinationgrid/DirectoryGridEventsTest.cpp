// What reaches the directory grid after its page is built: the enterprise
// server's reachability every 10 s, directory logos that arrive late, and
// taps on its tiles.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Destinations/Grid/DirectoryGridDelegate.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Timer.h"
#include "Platform/UI/ScreenInput.h"
#include "tests/destinationgrid/DirectoryGridFixture.h"

namespace lumora::test {
namespace {

using platform::RunLoop;
using platform::seconds;

// Keeps the taps in the order they arrive, copied out of the references it is given, so that a
// test can compare the whole list and notice an extra tap as well as a missing one.
class GridTapRecorder : public DirectoryGridDelegate {
public:
    void directoryGridDidSelectDirectoryOfType(const std::string& directoryId,
                                               const std::string& directoryType) override {
        taps.emplace_back(directoryId, directoryType);
    }
    std::vector<std::pair<std::string, std::string>> taps;
};

class DirectoryGridEventsTest : public DirectoryGridTest {
protected:
    // Whether the tile shows its server as reachable, checked whole: the
    // picture, the alpha, the touches and the offline mark agree.
    static bool showsReachable(const TileButton& tile) {
        // The normal picture alone decides which state the tile claims to be in, and everything
        // else is compared with that. A tile with some third picture counts as unreachable here
        // and then fails the picture check below.
        const bool reachable = tile.backgroundImageForState(platform::ControlStateNormal).name() ==
                               DirectoryPrintingGrid::kEnterpriseTileNormal;
        const auto face = faceOf(tile);
        EXPECT_TRUE(face);
        EXPECT_EQ(tile.alpha(), reachable ? 1.0 : 0.65);
        EXPECT_EQ(tile.isUserInteractionEnabled(), reachable);
        // A failed EXPECT does not end the function, so a missing face has to be skipped here
        // before it is dereferenced.
        if (face) {
            EXPECT_EQ(face->offlineLabel()->isHidden(), reachable);
        }
        if (!reachable) {
            EXPECT_EQ(tile.backgroundImageForState(platform::ControlStateNormal).name(),
                      DirectoryPrintingGrid::kEnterpriseTileUnreachable);
        }
        // The pressed pictures never change.
        EXPECT_EQ(tile.backgroundImageForState(platform::ControlStateHighlighted).name(),
                  DirectoryPrintingGrid::kEnterpriseTilePressed);
        return reachable;
    }
    // Runs the main run loop for the given number of seconds, which is what gives the grid's timer
    // its chance to fire.
    static void turn(double secondsOfClock) { RunLoop::main().runFor(seconds(secondsOfClock)); }
};

TEST_F(DirectoryGridEventsTest, ReachabilityIsShownAtOnceAndAtEachTenSecondTick) {
    // Set before the page is built, because the fixture starts every test with the server
    // reachable and the first check must find it offline.
    facade().setEnterpriseReachable(false);
    const auto enterprise = makeDirectory({"Office", "ENTERPRISE"});
    auto grid = makeGrid(photoAndDocument(), enterprise);
    grid->informNearbyDidFinishLoading(makeDirectories({{"Copy Corner"}}));
    const auto timer = grid->enterpriseTimer();
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isValid());
    EXPECT_TRUE(timer->repeats());
    EXPECT_EQ(timer->timeInterval(), seconds(10));

    const auto office = tileOf(*grid, *enterprise);
    // The enterprise tile comes first on the page, so the last tile is the shop's.
    const auto shop = grid->tiles().back();
    EXPECT_FALSE(showsReachable(*office)) << "the first check runs as the page is built";
    EXPECT_EQ(shop->alpha(), 1.0) << "only enterprise tiles are watched";
    EXPECT_EQ(shop->backgroundImageForState(platform::ControlStateNormal).name(),
              DirectoryPrintingGrid::kFullTileNormal);

    facade().setEnterpriseReachable(true);
    // The two turns add up to 9.9 + 0.1 = 10 s, one interval, so the change made just before them
    // has to stay unseen in the first and appear in the second.
    turn(9.9);
    EXPECT_FALSE(showsReachable(*office)) << "not before the tick";
    turn(0.1);
    EXPECT_TRUE(showsReachable(*office)) << "at 10 s";

    facade().setEnterpriseReachable(false);
    turn(10);
    EXPECT_FALSE(showsReachable(*office)) << "the timer repeats";
    // An unreachable tile has user interaction switched off, so the tap is refused by the tile
    // itself and does not depend on a delegate.
    EXPECT_EQ(platform::ScreenInput::tapOnView(*office), platform::InputResult::NotInteractive);
    EXPECT_EQ(shop->alpha(), 1.0);
}

TEST_F(DirectoryGridEventsTest, EachRebuildRestartsTheTimerAndInvalidatingEndsIt) {
    facade().setEnterpriseReachable(false);
    const auto enterprise = makeDirectory({"Office", "ENTERPRISE"});
    auto grid = makeGrid(photoAndDocument(), enterprise);
    grid->informNearbyDidFinishLoading({});
    const auto first = grid->enterpriseTimer();
    // The first timer would fire at 10 s. The rebuild comes at 6 s, so the turn of 4.5 s ends at
    // 10.5 s, past that tick, and the further 5.5 s end at 16 s, which is 10 s after the rebuild.
    turn(6);
    grid->informNearbyDidFinishLoading(makeDirectories({{"Copy Corner"}}));
    const auto second = grid->enterpriseTimer();
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->isValid());
    // Looked up after the rebuild, because a rebuild replaces the tiles and one taken earlier
    // would no longer be on the page.
    const auto office = tileOf(*grid, *enterprise);
    facade().setEnterpriseReachable(true);
    turn(4.5);
    EXPECT_FALSE(showsReachable(*office)) << "the first page's tick is gone";
    turn(5.5);
    EXPECT_TRUE(showsReachable(*office)) << "10 s after the rebuild";

    grid->invalidateEnterpriseTimer();
    EXPECT_FALSE(grid->enterpriseTimer());
    EXPECT_FALSE(second->isValid());
    facade().setEnterpriseReachable(false);
    // Long enough for three ticks of a 10 s timer. The tile must keep its reachable look although
    // the server is now offline.
    turn(30);
    EXPECT_TRUE(showsReachable(*office)) << "no tick after the timer was ended";
}

TEST_F(DirectoryGridEventsTest, AFreedGridsTimerReachesNothing) {
    facade().setEnterpriseReachable(true);
    const auto enterprise = makeDirectory({"Office", "ENTERPRISE"});
    auto grid = makeGrid(photoAndDocument(), enterprise);
    grid->informNearbyDidFinishLoading({});
    const auto timer = grid->enterpriseTimer();
    // The test keeps its own reference to the tile, so the tile outlives the grid and can still
    // show whether a late tick changed it.
    const auto office = tileOf(*grid, *enterprise);
    // A weak reference, so that watching the grid does not keep it alive and reset drops the
    // test's only strong one.
    std::weak_ptr<DirectoryPrintingGrid> watched = grid;
    grid.reset();
    EXPECT_TRUE(watched.expired()) << "the timer does not keep the grid alive";
    EXPECT_FALSE(timer->isValid()) << "the grid's teardown ends it";

    facade().setEnterpriseReachable(false);
    // Ticks at 10, 20 and 30 s would all fall into this span if the timer were still running.
    turn(35);
    EXPECT_TRUE(showsReachable(*office)) << "nothing reached the freed grid's tiles";
}

TEST_F(DirectoryGridEventsTest, ALateLogoReplacesTheNameOnThatDirectorysTilesOnly) {
    // Both are partner directories because cacheLogo accepts no other type: only those have their
    // images cached under their own id.
    const auto list = makeDirectories({{"City Library", "PARTNER"}, {"Copy Corner", "PARTNER"}});
    saveMain();
    auto grid = makeGrid(photoAndDocument(), nullptr);
    grid->informNearbyDidFinishLoading(list);
    // These two faces are kept through the test. The news of a logo has to change them in place,
    // not put new tiles on the page.
    const auto library = faceOf(*tileOf(*grid, *list[0]));
    const auto corner = faceOf(*tileOf(*grid, *list[1]));
    ASSERT_TRUE(library && corner);
    EXPECT_EQ(library->nameLabel()->text(), "City Library");
    EXPECT_TRUE(library->directoryLogo()->image().isEmpty());

    // Both logos are cached before the grid hears of either, so a logo on a tile proves that the
    // grid was told about it; the cache alone changes nothing on a page already built.
    cacheLogo(list[0]);
    cacheLogo(list[1]);
    const std::string id = *list[0]->DirectoryId();
    // A failed load and a directory the grid does not show change nothing.
    grid->finishedLoadingImagesDirectorySuccess(DirectoryPrintingGrid::kLogoImageType, id, false);
    grid->finishedLoadingImagesDirectorySuccess(DirectoryPrintingGrid::kLogoImageType, "grid-dir-unknown",
                                                true);
    EXPECT_EQ(library->nameLabel()->text(), "City Library");
    EXPECT_TRUE(library->directoryLogo()->image().isEmpty());

    // The payload's image number does not matter: the tile shows image 49.
    grid->finishedLoadingImagesDirectorySuccess(3, id, true);
    EXPECT_FALSE(library->directoryLogo()->image().isEmpty());
    // The cached picture is 120 x 40 pixels at scale 2, which makes 60 x 20 points.
    EXPECT_EQ(library->directoryLogo()->image().size(), (platform::Size{60, 20}));
    EXPECT_EQ(library->directoryLogo()->contentMode(), platform::ContentMode::ScaleAspectFit);
    EXPECT_EQ(library->nameLabel()->text(), "");
    EXPECT_EQ(corner->nameLabel()->text(), "Copy Corner")
        << "another directory's tile waits for its own news";
    EXPECT_TRUE(corner->directoryLogo()->image().isEmpty());

    // A page built once the logo is there shows it at once.
    grid->informNearbyDidFinishLoading(list);
    // The face is looked up again because the new list built a new page, and the earlier one
    // belonged to the old page.
    const auto rebuilt = faceOf(*tileOf(*grid, *list[1]));
    EXPECT_FALSE(rebuilt->directoryLogo()->image().isEmpty());
    EXPECT_EQ(rebuilt->nameLabel()->text(), "");
}

TEST_F(DirectoryGridEventsTest, ATapTellsTheDelegateTheDirectoryIdAndType) {
    facade().setEnterpriseReachable(true);
    const auto enterprise = makeDirectory({"Office", "ENTERPRISE"});
    // The second directory takes only jpg, so its tile is in the partly supported group. Taps are
    // thus checked on enterprise, fully and partly supported tiles.
    const auto list = makeDirectories({{"Copy Corner", "PPL"}, {"City Library", "PARTNER", {}, "jpg"}});
    auto grid = makeGrid(photoAndDocument(), enterprise);
    grid->informNearbyDidFinishLoading(list);

    // Without a delegate a tap does nothing.
    platform::ScreenInput::tapOnView(*tileOf(*grid, *list[0]));

    auto recorder = std::make_shared<GridTapRecorder>();
    grid->setDelegate(recorder);
    EXPECT_EQ(grid->delegate(), recorder);
    // A tap on the tile's face goes to the tile.
    EXPECT_EQ(platform::ScreenInput::tapOnView(*faceOf(*tileOf(*grid, *list[1]))->nameLabel()),
              platform::InputResult::Done);
    EXPECT_EQ(platform::ScreenInput::tapOnView(*tileOf(*grid, *enterprise)), platform::InputResult::Done);
    // Only a touch lifted inside counts.
    tileOf(*grid, *list[0])
        ->sendActionsForControlEvents(platform::ControlEventTouchDown | platform::ControlEventTouchUpOutside);
    // The whole list is compared, so it also proves that the shop's tile added nothing, neither by
    // the tap made before there was a delegate nor by the touch lifted outside.
    EXPECT_EQ(recorder->taps,
              (std::vector<std::pair<std::string, std::string>>{{*list[1]->DirectoryId(), "PARTNER"},
                                                                {*enterprise->DirectoryId(), "ENTERPRISE"}}));

    // The delegate is not owned: once gone, taps reach no one.
    const auto tile = tileOf(*grid, *list[0]);
    // This was the only strong reference, so the recorder is destroyed here and the grid's
    // reference to it becomes empty.
    recorder.reset();
    EXPECT_FALSE(grid->delegate());
    platform::ScreenInput::tapOnView(*tile);
}

TEST_F(DirectoryGridEventsTest, ADelegateThatRebuildsTheGridDuringATapIsSafe) {
    // The select-printer screen may hand the grid a new list from inside
    // the call: the tapped tile goes away under it.
    class Rebuilding : public DirectoryGridDelegate {
    public:
        // Both arguments are references and are read only after the rebuild has dropped the tapped
        // tile. The grid must therefore pass strings that do not live in that tile, or the
        // recorded values would be read from freed memory.
        void directoryGridDidSelectDirectoryOfType(const std::string& id, const std::string& type) override {
            if (auto grid = grid_.lock()) grid->informNearbyDidFinishLoading(list_);
            seen.emplace_back(id, type);
        }
        std::weak_ptr<DirectoryPrintingGrid> grid_;
        std::vector<std::shared_ptr<LMDirectory>> list_;
        std::vector<std::pair<std::string, std::string>> seen;
    };
    const auto list = makeDirectories({{"Copy Corner", "PPL"}});
    auto grid = makeGrid(photoAndDocument(), nullptr);
    grid->informNearbyDidFinishLoading(list);
    auto delegate = std::make_shared<Rebuilding>();
    delegate->grid_ = grid;
    delegate->list_ = makeDirectories({{"Other", "PARTNER"}});
    grid->setDelegate(delegate);
    // Held weakly, since a strong reference in the test would keep the old tile alive and hide the
    // very case being tested.
    std::weak_ptr<TileButton> tapped = grid->tiles().front();
    grid->tiles().front()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(delegate->seen,
              (std::vector<std::pair<std::string, std::string>>{{*list[0]->DirectoryId(), "PPL"}}));
    // The tile must be gone once the touch has been handled; a reference left behind by the grid
    // would show here.
    EXPECT_TRUE(tapped.expired());
    EXPECT_EQ(grid->tiles().front()->directoryType(), "PARTNER");
}

}  // namespace
}  // namespace lumora::test
