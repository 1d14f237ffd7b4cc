#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Destinations/PendingContent/PendingContentSupport.h"
#include "Platform/UI/ResizableImage.h"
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
    // The directory image a tile shows as its logo ("i2").
    static constexpr int kLogoImageType = 49;
    // Tile pictures, normal and pressed, by group.
    static constexpr const char* kFullTileNormal = "base_dashboard_n_N_";
    static constexpr const char* kFullTilePressed = "base_dashboard_n_P_";
    static constexpr const char* kPartialTileNormal = "base_dashboard_w_N_";
    static constexpr const char* kPartialTilePressed = "base_dashboard_w_P_";
    static constexpr const char* kNoSupportTileNormal = "base_dashboard_a_N_";
    static constexpr const char* kNoSupportTilePressed = "base_dashboard_a_P_";
    static constexpr const char* kEnterpriseTileNormal = "base_dashboard_e_N_";
    static constexpr const char* kEnterpriseTilePressed = "base_dashboard_e_P_";
    // An enterprise tile while its server cannot be reached.
    static constexpr const char* kEnterpriseTileUnreachable = "base_dashboard_e_UN_";
    // The divider above each group's head.
    static constexpr const char* kSectionLine = "line_services_";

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
    std::shared_ptr<DirectoryGridDelegate> delegate() const { return delegate_.lock(); }

    // The directory of a tile's id and type in the main data context. A
    // directory without a type (a tile's empty type) cannot be fetched by
    // it: it is found among the grid's own.
    std::shared_ptr<LMDirectory> directoryWithIdAndType(const std::string& directoryId,
                                                        const std::string& directoryType) const;

    // The page (tag 1005) and its tiles in page order; nothing before the
    // first list.
    std::shared_ptr<platform::ScrollView> page() const;
    std::vector<std::shared_ptr<TileButton>> tiles() const;

    // Nearest first, by the GeoDistance of each directory's nearest
    // location: known distances ascending, then the directories without one
    // (no nearest location, or a distance that is not a finite number of at
    // least 0, or 0) in the order given. A stable, key-based order.
    static void sortNearestFirst(std::vector<std::shared_ptr<LMDirectory>>& directories);
    // The GeoDistance of the directory's nearest location, in metres, when
    // it is known: a finite number above 0.
    static std::optional<float> nearestDistanceOf(const LMDirectory& directory);

    // A page built for another width is built again for the new one.
    void layoutSubviews() override;

    // Gaps between tiles and rows, and the x of a row's first tile, by the
    // device: phone and tablet.
    double tileMargin() const { return tileMargin_; }
    double tileLeftPadding() const { return tileLeftPadding_; }

protected:
    DirectoryPrintingGrid(platform::Rect frame, PendingContent printContent,
                          std::shared_ptr<LMDirectory> enterprise);

private:
    static bool locationUseAuthorised();
    std::unique_lock<std::recursive_mutex> takeMergeLock() const;
    void removePage();
    // The page: header, the enterprise tile, then each group with its head.
    void createUI();
    // Places a tile after the last one, on a new row when it does not fit.
    void placeTile(const std::shared_ptr<TileButton>& tile, double& x);
    void addSectionHead(const SupportGroupHead& head);
    std::shared_ptr<TileButton> createTileForDirectory(const std::shared_ptr<LMDirectory>& directory,
                                                       const char* normal, const char* pressed);
    void poolForEnterpriseConnectivity();
    void enterpriseConnectionTimer();
    void didSelectDirectoryMethod(const TileButton& tile);
    const platform::ResizableImage& picture(const std::string& name);

    PendingContent printContent_;
    std::shared_ptr<LMDirectory> enterprise_;
    std::vector<std::shared_ptr<LMDirectory>> directories_;
    std::vector<std::shared_ptr<LMDirectory>> directoriesCompatible_;
    std::vector<std::shared_ptr<LMDirectory>> directoriesPartialCompatible_;
    std::vector<std::shared_ptr<LMDirectory>> directoriesNotCompatible_;
    std::shared_ptr<platform::Timer> enterpriseTimer_;
    std::weak_ptr<DirectoryGridDelegate> delegate_;
    std::shared_ptr<platform::ScrollView> page_;
    // The pictures of tiles and heads, each read once for the grid's life:
    // the page is built anew for every list.
    std::map<std::string, platform::ResizableImage> pictures_;
    double tileMargin_ = 8;
    double tileLeftPadding_ = 8;
    // The top of the row being filled.
    double nextItemY_ = 0;
    // The width the page was built for.
    double pageWidth_ = 0;
};

}  // namespace lumora
