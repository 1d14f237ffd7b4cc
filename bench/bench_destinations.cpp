// Cost of the destination screens' parts, on the phone568 profile with the
// application's resources and a data root of their own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Destinations/Grid/DirectoryPrintingGrid.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/Application.h"
#include "Services/DataModel/Capability.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/LMManagedObjectContext.h"
#include "Services/DataModel/ServiceInfo.h"
#include "Sources/Model/PrintableContent.h"
#include "bench/Steady.h"

namespace {

using GridBenchClock = std::chrono::steady_clock;

// This thread is the main thread, the device a phone, location use
// authorised (so that every group is sorted), the pictures and texts the
// application's, the store in a folder removed at exit.
void gridBenchSetUp() {
    static const bool ready = [] {
        static const std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("lumora-bench-grid-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        ::setenv("LUMORA_DATA_ROOT", root.c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        });
        platform::Runtime::adoptMainThread();
        platform::DeviceState::setProfile(*platform::DeviceState::profileNamed("phone568"));
        platform::Application::sharedApplication().reset();
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        platform::Image::setMainScreenScale(2.0);
        platform::LocationManager::setAuthorizationStatus(
            platform::LocationAuthorizationStatus::AuthorizedWhenInUse);
        return true;
    }();
    (void)ready;
}

// Public directories of the main data context, as the directory fetch
// leaves them: every third takes only the photo, every fifth none of the
// files, the rest both; distances in no order, every seventh unknown.
std::vector<std::shared_ptr<lumora::LMDirectory>> gridBenchDirectories(std::size_t count) {
    auto context = lumora::DataModelService::sharedDataModelService().managedObjectContext();
    std::vector<std::shared_ptr<lumora::LMDirectory>> list;
    for (std::size_t i = 0; i < count; ++i) {
        auto directory = context->insertNew<lumora::LMDirectory>();
        directory->setType(std::string("PPL"));
        directory->setDirectoryId("bench-grid-" + std::to_string(count) + "-" + std::to_string(i));
        directory->setName("Print Shop " + std::to_string(i));
        auto capability = context->insertNew<lumora::Capability>();
        capability->setFileTypesSupported(std::string(i % 5 == 0   ? "txt"
                                                      : i % 3 == 0 ? "jpg"
                                                                   : "jpg,pdf,doc"));
        directory->setCapabilities(capability);
        auto nearest = context->insertNew<lumora::ServiceInfo>();
        nearest->setGeoDistance(i % 7 == 0 ? "0" : std::to_string((i * 7919) % 5000 + 10));
        directory->setServiceNearby(nearest);
        list.push_back(directory);
    }
    if (!context->save()) std::abort();
    return list;
}

// The same few items for both grids: a photo, a document and a page.
lumora::PendingContent gridBenchContent() {
    lumora::PendingContent content;
    for (const char* name : {"photo.jpg", "report.pdf", "letter.doc"}) {
        content.push_back(lumora::PrintableContent::contentWithDataFileNameUrlShouldRender(
            std::nullopt, name, std::filesystem::path("/nonexistent") / name, false));
    }
    return content;
}

double gridBuildSeconds(lumora::DirectoryPrintingGrid& grid,
                        const std::vector<std::shared_ptr<lumora::LMDirectory>>& list) {
    const auto start = GridBenchClock::now();
    grid.informNearbyDidFinishLoading(list);
    return std::chrono::duration<double>(GridBenchClock::now() - start).count();
}

// Regrouping and building the grid's page for 40 directories against 4
// (the classification, the order, a tile each): the page should cost about
// ten times as much for ten times the directories.
void BM_GridBuildRatio(benchmark::State& state) {
    gridBenchSetUp();
    const auto many = gridBenchDirectories(40);
    const auto few = gridBenchDirectories(4);
    const auto frame = platform::Rect::make(0, 0, 320, 460);
    auto manyGrid = lumora::DirectoryPrintingGrid::gridWithFramePrintContentEnterprise(
        frame, gridBenchContent(), nullptr);
    auto fewGrid = lumora::DirectoryPrintingGrid::gridWithFramePrintContentEnterprise(
        frame, gridBenchContent(), nullptr);
    double manyTime = 0;
    double fewTime = 0;
    bool manyFirst = true;
    for (auto _ : state) {
        // Alternate which goes first, so that neither always finds the
        // caches warmed by the other.
        if (manyFirst) {
            manyTime += gridBuildSeconds(*manyGrid, many);
            fewTime += gridBuildSeconds(*fewGrid, few);
        } else {
            fewTime += gridBuildSeconds(*fewGrid, few);
            manyTime += gridBuildSeconds(*manyGrid, many);
        }
        manyFirst = !manyFirst;
    }
    state.counters["ratio"] = fewTime > 0 ? manyTime / (10 * fewTime) : 0;
    state.counters["tiles"] = static_cast<double>(manyGrid->tiles().size());
}
BENCHMARK(BM_GridBuildRatio)->Unit(benchmark::kMicrosecond)->Apply(lumora::bench::steady);

}  // namespace
