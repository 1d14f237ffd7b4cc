#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Destinations/Support/PendingContentSupport.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/View.h"

namespace platform {
class Timer;
}  // namespace platform

namespace lumora {

class DirectoryGridDelegate;
class LMDirectory;
class TileButton;

// The providers' face of the select-printer screen: a scrolling page of
// tiles, one per directory, the enterprise directory first, then the
// directories that take all, some and none of the pending content, each
// group nearest first when location use is authorised. It makes no requests
// of its own: its owner hands it directory lists and image arrivals.
//
// The enterprise tile is checked for reachability every 10 s on the main
// loop while the grid lives; the timer holds the grid weakly, so nothing
// reaches a grid that is gone, and the grid's teardown ends it.
//
// Threads: the main thread only, over directories of the main data context.
class DirectoryPrintingGrid : public platform::View {
public:
    static constexpr double kTileWidth = 148;
    static constexpr double kTileHeight = 100;
    // The page: the scroll view that holds the header and the tiles.
    static constexpr int kPageTag = 1005;

    static std::shared_ptr<DirectoryPrintingGrid> gridWithFramePrintContentEnterprise(
        platform::Rect frame, PendingContent printContent, std::shared_ptr<LMDirectory> enterprise);
    ~DirectoryPrintingGrid() override;
    std::string className() const override { return "DirectoryPrintingGrid"; }

    // Regroups and builds the page anew for this list (an empty list with an
    // enterprise directory shows the enterprise tile alone; without one the
    // grid stays blank).
    void informNearbyDidFinishLoading(std::vector<std::shared_ptr<LMDirectory>> directories);
    // A directory picture arrived (the facade's report, by the directory's
    // DirectoryId): the tiles of that directory show their logo.
    void finishedLoadingImagesDirectorySuccess(std::int32_t imageType, const std::string& directoryId,
                                               bool success);

    const std::shared_ptr<LMDirectory>& enterprise() const;
    const std::vector<std::shared_ptr<LMDirectory>>& directories() const;
    const std::vector<std::shared_ptr<LMDirectory>>& directoriesCompatible() const;
    const std::vector<std::shared_ptr<LMDirectory>>& directoriesPartialCompatible() const;
    const std::vector<std::shared_ptr<LMDirectory>>& directoriesNotCompatible() const;

    // The reachability timer while one runs.
    std::shared_ptr<platform::Timer> enterpriseTimer() const;
    void invalidateEnterpriseTimer();

    // Not owned.
    void setDelegate(std::weak_ptr<DirectoryGridDelegate> delegate);

    // The page (tag 1005) and its tiles in page order; nothing before the
    // first list.
    std::shared_ptr<platform::ScrollView> page() const;
    std::vector<std::shared_ptr<TileButton>> tiles() const;

    // Nearest first, by the GeoDistance of each directory's nearest
    // location: known distances ascending, then the directories without one
    // (no nearest location, or a distance that is not a finite number of at
    // least 0, or 0) in the order given. A stable, key-based order.
    static void sortNearestFirst(std::vector<std::shared_ptr<LMDirectory>>& directories);

protected:
    DirectoryPrintingGrid(platform::Rect frame, PendingContent printContent,
                          std::shared_ptr<LMDirectory> enterprise);
};

}  // namespace lumora
