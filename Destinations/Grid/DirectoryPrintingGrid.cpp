#include "Destinations/Grid/DirectoryPrintingGrid.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "Destinations/Grid/DirectoryGridDelegate.h"
#include "Destinations/Grid/DirectoryGridTile.h"
#include "Destinations/Grid/TileButton.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/Runtime/Timer.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/ServiceInfo.h"
#include "Services/Facade/ImageProvider.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Helpers/PPLConfigurationConstants.h"
#include "Services/Helpers/StringHelper.h"

namespace lumora {
namespace {

constexpr platform::Duration kEnterpriseCheckInterval = platform::seconds(10);
constexpr double kUnreachableAlpha = 0.65;

struct MadeDirectoryGrid : DirectoryPrintingGrid {
    MadeDirectoryGrid(platform::Rect frame, PendingContent printContent,
                      std::shared_ptr<LMDirectory> enterprise)
        : DirectoryPrintingGrid(frame, std::move(printContent), std::move(enterprise)) {}
};

// A tile keeps its directory's Type as text; a directory without one is an
// enterprise directory, and its tile carries an empty text.
bool isEnterpriseTileType(const std::string& type) {
    const auto stored = type.empty() ? std::nullopt : std::optional<std::string_view>(type);
    return PPLConfigurationConstants::DirectoryType(stored) == DirectoryTypeCode::ENTERPRISE;
}

}  // namespace

std::shared_ptr<DirectoryPrintingGrid> DirectoryPrintingGrid::gridWithFramePrintContentEnterprise(
    platform::Rect frame, PendingContent printContent, std::shared_ptr<LMDirectory> enterprise) {
    return std::make_shared<MadeDirectoryGrid>(frame, std::move(printContent), std::move(enterprise));
}

DirectoryPrintingGrid::DirectoryPrintingGrid(platform::Rect frame, PendingContent printContent,
                                             std::shared_ptr<LMDirectory> enterprise)
    : View(frame), printContent_(std::move(printContent)), enterprise_(std::move(enterprise)) {
    setBackgroundColor(platform::Color::fromRgb(242, 242, 242));
    setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    const bool tablet = AppAdditions::isTablet();
    tileMargin_ = tablet ? 12 : 8;
    tileLeftPadding_ = tablet ? 36 : 8;
}

DirectoryPrintingGrid::~DirectoryPrintingGrid() {
    invalidateEnterpriseTimer();
}

const std::shared_ptr<LMDirectory>& DirectoryPrintingGrid::enterprise() const {
    return enterprise_;
}
const std::vector<std::shared_ptr<LMDirectory>>& DirectoryPrintingGrid::directories() const {
    return directories_;
}
const std::vector<std::shared_ptr<LMDirectory>>& DirectoryPrintingGrid::directoriesCompatible() const {
    return directoriesCompatible_;
}
const std::vector<std::shared_ptr<LMDirectory>>& DirectoryPrintingGrid::directoriesPartialCompatible() const {
    return directoriesPartialCompatible_;
}
const std::vector<std::shared_ptr<LMDirectory>>& DirectoryPrintingGrid::directoriesNotCompatible() const {
    return directoriesNotCompatible_;
}

std::shared_ptr<platform::Timer> DirectoryPrintingGrid::enterpriseTimer() const {
    return enterpriseTimer_;
}

void DirectoryPrintingGrid::invalidateEnterpriseTimer() {
    if (enterpriseTimer_) enterpriseTimer_->invalidate();
    enterpriseTimer_.reset();
}

void DirectoryPrintingGrid::setDelegate(std::weak_ptr<DirectoryGridDelegate> delegate) {
    delegate_ = std::move(delegate);
}

// Regrouping and building the page read stored directories: they hold the
// lock under which saved data is merged into the main data context.
std::unique_lock<std::recursive_mutex> DirectoryPrintingGrid::takeMergeLock() const {
    return std::unique_lock<std::recursive_mutex>(appMergeLock());
}

bool DirectoryPrintingGrid::locationUseAuthorised() {
    return static_cast<int>(platform::LocationManager::authorizationStatus()) >
           static_cast<int>(platform::LocationAuthorizationStatus::Denied);
}

std::optional<float> DirectoryPrintingGrid::nearestDistanceOf(const LMDirectory& directory) {
    const auto nearest = directory.serviceNearby();
    if (!nearest) return std::nullopt;
    const auto text = nearest->GeoDistance();
    if (!text) return std::nullopt;
    // Read as the service sends it, a single-precision number; 0 is what it
    // sends when it could not tell.
    const float distance = StringHelper::numberFromTrimmedString(*text);
    if (!std::isfinite(distance) || distance <= 0) return std::nullopt;
    return distance;
}

void DirectoryPrintingGrid::sortNearestFirst(std::vector<std::shared_ptr<LMDirectory>>& directories) {
    // Each directory's key is read once; a missing distance is a key of its
    // own that follows every known one, so the comparison is a strict weak
    // order and the stable sort keeps the list's order among equal keys.
    using Keyed = std::pair<std::optional<float>, std::shared_ptr<LMDirectory>>;
    std::vector<Keyed> keyed;
    keyed.reserve(directories.size());
    for (auto& directory : directories) {
        auto key = directory ? nearestDistanceOf(*directory) : std::nullopt;
        keyed.emplace_back(key, std::move(directory));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (!a.first || !b.first) return a.first.has_value() && !b.first.has_value();
        return *a.first < *b.first;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) directories[i] = std::move(keyed[i].second);
}

void DirectoryPrintingGrid::informNearbyDidFinishLoading(
    std::vector<std::shared_ptr<LMDirectory>> directories) {
    platform::assertMainThread();
    const auto lock = takeMergeLock();
    directories_ = std::move(directories);
    directoriesCompatible_.clear();
    directoriesPartialCompatible_.clear();
    directoriesNotCompatible_.clear();
    removePage();
    if (!enterprise_ && directories_.empty()) return;

    auto groups = PendingContentSupport::groupDirectories(directories_, printContent_);
    directoriesCompatible_ = std::move(groups.fullySupported);
    directoriesPartialCompatible_ = std::move(groups.partlySupported);
    directoriesNotCompatible_ = std::move(groups.notSupported);
    if (locationUseAuthorised()) {
        sortNearestFirst(directoriesCompatible_);
        sortNearestFirst(directoriesPartialCompatible_);
        sortNearestFirst(directoriesNotCompatible_);
    }
    createUI();
}

void DirectoryPrintingGrid::layoutSubviews() {
    // The owner may make the grid before its container has its final size,
    // and a tablet turns: the rows follow the width.
    if (!page_ || bounds().width() == pageWidth_) return;
    const auto lock = takeMergeLock();
    createUI();
}

void DirectoryPrintingGrid::poolForEnterpriseConnectivity() {
    if (!enterprise_) return;
    invalidateEnterpriseTimer();
    // The timer holds the grid weakly: a grid that is gone is not reached,
    // and the timer never keeps it alive.
    std::weak_ptr<platform::View> weak = weak_from_this();
    enterpriseTimer_ = platform::Timer::scheduledTimer(kEnterpriseCheckInterval, true, [weak] {
        if (auto grid = std::static_pointer_cast<DirectoryPrintingGrid>(weak.lock())) {
            grid->enterpriseConnectionTimer();
        }
    });
    enterpriseConnectionTimer();
}

void DirectoryPrintingGrid::enterpriseConnectionTimer() {
    platform::assertMainThread();
    const bool reachable = appService().enterpriseReachable();
    const auto& normal = picture(reachable ? kEnterpriseTileNormal : kEnterpriseTileUnreachable);
    for (const auto& tile : tiles()) {
        if (!isEnterpriseTileType(tile->directoryType())) continue;
        // The pressed pictures stay: an unreachable tile takes no touch.
        tile->setBackgroundImageForState(normal, platform::ControlStateNormal);
        tile->setAlpha(reachable ? 1.0 : kUnreachableAlpha);
        tile->setUserInteractionEnabled(reachable);
        for (const auto& view : tile->subviews()) {
            if (auto face = std::dynamic_pointer_cast<DirectoryGridTile>(view)) {
                face->offlineLabel()->setHidden(reachable);
            }
        }
    }
}

std::shared_ptr<LMDirectory> DirectoryPrintingGrid::directoryWithIdAndType(
    const std::string& directoryId, const std::string& directoryType) const {
    if (!directoryType.empty())
        return DataAccessHelper::getDirectoryWithIdAndType(directoryId, directoryType);
    // The grid's own directories are objects of the main data context.
    const auto matches = [&directoryId](const std::shared_ptr<LMDirectory>& directory) {
        return directory && !directory->Type() && directory->DirectoryId().value_or("") == directoryId;
    };
    if (matches(enterprise_)) return enterprise_;
    const auto found = std::find_if(directories_.begin(), directories_.end(), matches);
    return found != directories_.end() ? *found : nullptr;
}

void DirectoryPrintingGrid::finishedLoadingImagesDirectorySuccess(std::int32_t /*imageType*/,
                                                                  const std::string& directoryId,
                                                                  bool success) {
    platform::assertMainThread();
    if (!success) return;
    const auto lock = takeMergeLock();
    auto& images = appService().imageProvider();
    // The tile's logo is always the one image; the payload's type does not
    // matter.
    for (const auto& tile : tiles()) {
        if (tile->directoryId() != directoryId) continue;
        const auto directory = directoryWithIdAndType(tile->directoryId(), tile->directoryType());
        if (!directory) continue;
        for (const auto& view : tile->subviews()) {
            auto face = std::dynamic_pointer_cast<DirectoryGridTile>(view);
            if (!face) continue;
            const auto image = images.getImageDirectory(kLogoImageType, directory);
            if (!image || image->isEmpty()) continue;
            face->directoryLogo()->setImage(platform::ResizableImage::fromImage(image));
            face->directoryLogo()->setContentMode(platform::ContentMode::ScaleAspectFit);
            face->nameLabel()->setText({});
        }
    }
}

void DirectoryPrintingGrid::didSelectDirectoryMethod(const TileButton& tile) {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    // Copies: the delegate may build the page anew, and the tile with it.
    const std::string directoryId = tile.directoryId();
    const std::string directoryType = tile.directoryType();
    delegate->directoryGridDidSelectDirectoryOfType(directoryId, directoryType);
}

}  // namespace lumora
