#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Destinations/Grid/DirectoryGridTile.h"
#include "Destinations/Grid/DirectoryPrintingGrid.h"
#include "Destinations/Grid/TileButton.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/Runtime/Timer.h"
#include "Services/DataModel/Capability.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/LMManagedObjectContext.h"
#include "Services/DataModel/ServiceInfo.h"
#include "Services/Facade/ImageProvider.h"
#include "Services/Facade/KVLumoraService.h"
#include "Sources/Model/PrintableContent.h"
#include "tests/render/RenderFixture.h"

namespace lumora::test {

// Directories of the main data context (where the grid reads them), the
// project's pictures and texts, location use authorised, metric distances,
// the enterprise server reachable. The shared facade's image fetches are
// held and dropped: tiles show names unless a test puts a logo in the
// image provider's cache.
class DirectoryGridTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        platform::Image::setMainScreenScale(2.0);
        platform::LocationManager::reset();
        platform::LocationManager::setAuthorizationStatus(
            platform::LocationAuthorizationStatus::AuthorizedWhenInUse);
        platform::UserDefaults::standardUserDefaults().setBool("metricSystem", true);
        auto& facade = KVLumoraService::sharedKVLumoraService();
        facade.imageSyncQueue().setSuspended(true);
        reachableBefore_ = facade.enterpriseReachable();
        facade.setEnterpriseReachable(true);
    }
    void TearDown() override {
        auto& facade = KVLumoraService::sharedKVLumoraService();
        facade.setEnterpriseReachable(reachableBefore_);
        auto& images = facade.imageSyncQueue();
        images.cancelAllOperations();
        images.setSuspended(false);
        images.waitUntilAllOperationsAreFinished();
        platform::UserDefaults::standardUserDefaults().removeObjectForKey("metricSystem");
        platform::LocationManager::reset();
        platform::MainBundle::setResourcesFolder(std::nullopt);
        RenderTest::TearDown();
    }

    static KVLumoraService& facade() { return KVLumoraService::sharedKVLumoraService(); }
    static std::shared_ptr<LMManagedObjectContext> mainContext() {
        return DataModelService::sharedDataModelService().managedObjectContext();
    }
    static void saveMain() { ASSERT_TRUE(mainContext()->save()); }

    struct GridDirectory {
        GridDirectory(std::string directoryName,
                      std::optional<std::string> directoryType = std::string("PPL"),
                      std::optional<std::string> nearestDistance = std::nullopt,
                      std::optional<std::string> acceptedTypes = std::string("jpg,pdf"))
            : name(std::move(directoryName)),
              type(std::move(directoryType)),
              distance(std::move(nearestDistance)),
              accepts(std::move(acceptedTypes)) {}
        std::string name;
        std::optional<std::string> type;
        // The nearest location's GeoDistance as the service sends it; no
        // nearest location at all when nothing.
        std::optional<std::string> distance;
        // The file types it takes; no capabilities record when nothing.
        std::optional<std::string> accepts;
    };
    // Ids are unique in the process: the image provider's cache outlives a
    // test.
    static std::shared_ptr<LMDirectory> makeDirectory(const GridDirectory& fields) {
        static int made = 0;
        auto directory = mainContext()->insertNew<LMDirectory>();
        directory->setType(fields.type);
        directory->setName(fields.name);
        directory->setDirectoryId("grid-dir-" + std::to_string(++made));
        if (fields.distance) {
            auto nearest = mainContext()->insertNew<ServiceInfo>();
            nearest->setGeoDistance(fields.distance);
            directory->setServiceNearby(nearest);
        }
        if (fields.accepts) {
            auto capability = mainContext()->insertNew<Capability>();
            capability->setFileTypesSupported(fields.accepts);
            directory->setCapabilities(capability);
        }
        return directory;
    }
    static std::vector<std::shared_ptr<LMDirectory>> makeDirectories(const std::vector<GridDirectory>& list) {
        std::vector<std::shared_ptr<LMDirectory>> out;
        for (const auto& fields : list) out.push_back(makeDirectory(fields));
        return out;
    }

    // No file is stored: sizes are 0 and pass every limit.
    static std::shared_ptr<PrintableContent> pendingFile(const std::string& name) {
        return PrintableContent::contentWithDataFileNameUrlShouldRender(std::nullopt, name,
                                                                        "/nonexistent/" + name, false);
    }
    static std::shared_ptr<PrintableContent> pendingMailBody(const std::string& name) {
        return PrintableContent::contentWithDataAndTypeOfTypeFileNameUrlShouldRender(
            std::nullopt, PrintableContentType::EmailBody, name, "/nonexistent/" + name, false);
    }
    // A photo and a document: "jpg,pdf" takes both, "jpg" one, "txt" none.
    static PendingContent photoAndDocument() { return {pendingFile("photo.jpg"), pendingFile("report.pdf")}; }

    static std::shared_ptr<DirectoryPrintingGrid> makeGrid(PendingContent content,
                                                           std::shared_ptr<LMDirectory> enterprise,
                                                           double width = 320, double height = 460) {
        return DirectoryPrintingGrid::gridWithFramePrintContentEnterprise(
            platform::Rect::make(0, 0, width, height), std::move(content), std::move(enterprise));
    }

    static std::vector<std::string> namesOf(const std::vector<std::shared_ptr<LMDirectory>>& list) {
        std::vector<std::string> out;
        for (const auto& directory : list) out.push_back(directory->Name().value_or("?"));
        return out;
    }
    static std::shared_ptr<DirectoryGridTile> faceOf(const TileButton& tile) {
        for (const auto& view : tile.subviews()) {
            if (auto face = std::dynamic_pointer_cast<DirectoryGridTile>(view)) return face;
        }
        return nullptr;
    }
    static std::shared_ptr<TileButton> tileOf(const DirectoryPrintingGrid& grid,
                                              const LMDirectory& directory) {
        for (const auto& tile : grid.tiles()) {
            if (tile->directoryId() == directory.DirectoryId()) return tile;
        }
        return nullptr;
    }

    // A logo for the directory in the image provider's cache, as a fetch
    // that arrived leaves it: a 60 x 20 point picture, blue over orange. Only
    // a partner directory's images are cached under its own id; the public
    // and enterprise ones would stand for every directory of their type in
    // the tests that follow.
    static void cacheLogo(const std::shared_ptr<LMDirectory>& directory) {
        ASSERT_EQ(directory->Type(), "PARTNER");
        const int width = 120;
        const int height = 40;
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                auto* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
                const bool top = y < height / 2;
                p[0] = top ? 20 : 240;
                p[1] = top ? 90 : 140;
                p[2] = top ? 200 : 20;
                p[3] = 255;
            }
        }
        const auto png = platform::pngRepresentation(platform::Image(width, height, 2.0, std::move(rgba)));
        ASSERT_TRUE(png);
        facade().imageProvider().finishedLoadingImageImageTypeDirectory(
            *png, DirectoryPrintingGrid::kLogoImageType, directory);
    }

private:
    bool reachableBefore_ = false;
};

}  // namespace lumora::test
