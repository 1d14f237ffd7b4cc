// Cost of the destination screens and their parts, on the phone568 profile
// with the application's resources and a data root of their own.
#include <benchmark/benchmark.h>
#include <cups/cups.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "App/Kit/Nearby/NearbyLocations.h"
#include "App/Kit/Widgets/WidgetClasses.h"
#include "Destinations/Details/ServiceDetailsViewController.h"
#include "Destinations/Files/ViewFilesListViewController.h"
#include "Destinations/Grid/DirectoryPrintingGrid.h"
#include "Destinations/SelectPrinter/SelectPrinterViewController.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/Print/IppPrintBackend.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/Application.h"
#include "Services/DataModel/Capability.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/LMManagedObjectContext.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/ServiceInfo.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Helpers/JobFolders.h"
#include "Simulator/Peers/AvahiPeerNetwork.h"
#include "Sources/Model/PrintableContent.h"
#include "bench/ScreenBench.h"
#include "bench/Steady.h"

namespace {

using GridBenchClock = std::chrono::steady_clock;

// This thread is the main thread, the device a phone, location use
// authorised (so that every group is sorted), the pictures and texts the
// application's, the store in a folder removed at exit.
void gridBenchSetUp() {
    static const bool ready = [] {
        lumora::bench::prepareScreenBench("grid");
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

// The grid's process, and besides: a hand-driven clock (the lists' fades
// end when the benchmark moves it, outside the timed part), the view classes
// of the application's interface files, no icon fetches.
void nearbyBenchSetUp() {
    static const bool ready = [] {
        gridBenchSetUp();
        auto clock = std::make_shared<platform::ManualClock>();
        clock->setAutoAdvance(true);
        platform::Runtime::setClock(clock);
        lumora::registerWidgetInterfaceClasses();
        lumora::KVLumoraService::sharedKVLumoraService().imageSyncQueue().setSuspended(true);
        return true;
    }();
    (void)ready;
}

// Fifty photos, each alone in its job folder as a source stores them; some
// a few bytes, some a few hundred, so that a small size limit takes some.
lumora::PendingContent nearbyPendingPhotos() {
    std::filesystem::create_directories(lumora::JobFolders::printFolder());
    lumora::PendingContent photos;
    for (int i = 0; i < 50; ++i) {
        const auto folder = lumora::PrintableContent::makePathForJob();
        if (!folder) throw std::runtime_error("no job folder");
        const std::string name = "IMG_" + std::to_string(1000 + i) + ".jpg";
        std::ofstream(*folder / name, std::ios::binary) << std::string(i % 2 == 0 ? 8 : 400, 'j');
        photos.push_back(lumora::PrintableContent::contentWithDataFileNameUrlShouldRender(
            std::nullopt, name, *folder / name, false));
    }
    return photos;
}

// 300 services of five partner directories (photos accepted, photos up to a
// limit only the small ones pass, documents only, everything, photos and
// documents) stored in the main data context, each with its own rank and
// distance; one answer lists all of them, the other thirty of them spread
// over the same directories.
struct NearbyResults {
    std::vector<platform::ObjectId> all;
    std::vector<platform::ObjectId> thirty;
};
NearbyResults nearbyStoredResults() {
    auto main = lumora::DataModelService::sharedDataModelService().managedObjectContext();
    struct Kind {
        const char* accepted;
        std::optional<double> maximumMb;
    };
    const Kind kinds[] = {{"jpg", std::nullopt},
                          {"jpg", 0.0001},
                          {"pdf", std::nullopt},
                          {"*", std::nullopt},
                          {"jpg,pdf", std::nullopt}};
    std::vector<std::shared_ptr<lumora::LMDirectory>> directories;
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
        auto capability = main->insertNew<lumora::Capability>();
        capability->setFileTypesSupported(std::string(kinds[k].accepted));
        capability->setJobMaximumFileSize(kinds[k].maximumMb);
        auto directory = main->insertNew<lumora::LMDirectory>();
        directory->setType(std::string("PARTNER"));
        directory->setDirectoryId("bench-partner-" + std::to_string(k));
        directory->setName("Partner " + std::to_string(k));
        directory->setCapabilities(capability);
        directories.push_back(directory);
    }
    std::vector<std::shared_ptr<lumora::Service>> services;
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int i = 0; i < 300; ++i) {
        auto service = main->insertNew<lumora::Service>();
        service->setName("Desk " + std::to_string(i));
        service->setStatus(std::string("online"));
        service->setDirectory(directories[static_cast<std::size_t>(i) % directories.size()]);
        service->setTop(static_cast<std::int64_t>(next() % 4 == 0 ? next() % 3 + 1 : 0));
        service->setGeoDistance(static_cast<double>(next() % 20000) / 3.0);
        services.push_back(service);
    }
    if (!main->save()) throw std::runtime_error("the services were not stored");
    NearbyResults results;
    for (const auto& service : services) results.all.push_back(service->objectId());
    for (std::size_t j = 0; j < services.size() / 10; ++j)
        results.thirty.push_back(services[j * 10 + j % directories.size()]->objectId());
    return results;
}

// The screen's update for one answer of the search, in seconds.
double nearbyTimedUpdate(lumora::SelectPrinterViewController& screen,
                         const std::vector<platform::ObjectId>& ids) {
    const auto start = std::chrono::steady_clock::now();
    screen.updateUI(ids);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The nearby update of the printer selection for 300 results against the
// same update for 30, with the same 50 photos pending: merge the saves,
// fetch each result again in the main context, group by support and sort
// each group. The grouping reads every photo's size and checks each
// directory once, so 300 results should cost about ten times 30.
void BM_NearbyUpdateRatio(benchmark::State& state) {
    nearbyBenchSetUp();
    static const auto pending = nearbyPendingPhotos();
    static const auto results = nearbyStoredResults();
    // Loaded, not laid out: a layout would refresh, and the refresh search.
    auto screen = std::make_shared<lumora::SelectPrinterViewController>(pending);
    screen->view();
    double longTime = 0;
    double shortTime = 0;
    bool longFirst = true;
    const auto readsBefore = lumora::PrintableContent::fileSizeReads();
    for (auto _ : state) {
        // Alternate which goes first, so that neither always finds the
        // caches warmed by the other.
        if (longFirst) {
            longTime += nearbyTimedUpdate(*screen, results.all);
            shortTime += nearbyTimedUpdate(*screen, results.thirty);
        } else {
            shortTime += nearbyTimedUpdate(*screen, results.thirty);
            longTime += nearbyTimedUpdate(*screen, results.all);
        }
        longFirst = !longFirst;
        // The lists' fades end, untimed.
        platform::RunLoop::main().runFor(platform::seconds(1));
    }
    if (screen->resultListArray().empty() || screen->resultListArrayPartial().empty() ||
        screen->resultListArrayExcluded().empty())
        state.SkipWithError("every group should hold services");
    const auto pairs = static_cast<double>(state.iterations());
    state.counters["ratio"] = shortTime > 0 ? longTime / (10 * shortTime) : 0;
    state.counters["us_300"] = pairs > 0 ? longTime * 1e6 / pairs : 0;
    state.counters["us_30"] = pairs > 0 ? shortTime * 1e6 / pairs : 0;
    state.counters["size_reads"] =
        pairs > 0 ? static_cast<double>(lumora::PrintableContent::fileSizeReads() - readsBefore) / (2 * pairs)
                  : 0;
}
BENCHMARK(BM_NearbyUpdateRatio)->Unit(benchmark::kMicrosecond)->Apply(lumora::bench::steady);

}  // namespace

namespace {

// A provider's details page: a directory of the main data context with
// `locations` nearby locations, and `items` photos pending.
std::shared_ptr<lumora::ServiceDetailsViewController> detailsBenchScreen(const lumora::PendingContent& photos,
                                                                         std::size_t items,
                                                                         std::size_t locations) {
    auto main = lumora::DataModelService::sharedDataModelService().managedObjectContext();
    auto capability = main->insertNew<lumora::Capability>();
    capability->setFileTypesSupported(std::string("jpg,pdf"));
    capability->setJobMaximumFiles(std::int64_t{100});
    capability->setJobQuota(std::int64_t{50});
    auto directory = main->insertNew<lumora::LMDirectory>();
    directory->setType(std::string("PARTNER"));
    directory->setDirectoryId("bench-details-" + std::to_string(items));
    directory->setName("Print Shop");
    directory->setCapabilities(capability);
    std::vector<std::shared_ptr<lumora::ServiceInfo>> nearby;
    for (std::size_t i = 0; i < locations; ++i) {
        auto location = main->insertNew<lumora::ServiceInfo>();
        location->setName("Print Shop " + std::to_string(i));
        location->setDisplay("Print Shop " + std::to_string(i));
        location->setGeoDistance(std::to_string((i * 7919) % 5000 + 10));
        nearby.push_back(location);
    }
    if (!main->save()) throw std::runtime_error("the directory was not stored");
    auto screen = std::make_shared<lumora::ServiceDetailsViewController>();
    screen->setPendingDirectoryPrintWithNearby(
        lumora::PendingContent(photos.begin(), photos.begin() + static_cast<std::ptrdiff_t>(items)),
        directory, nearby);
    screen->view();
    return screen;
}

double detailsTimedBuild(lumora::ServiceDetailsViewController& screen) {
    const auto start = std::chrono::steady_clock::now();
    screen.buildServiceDetails();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The details page built again (as at every appearance) for 50 pending
// photos and 10 nearby locations against 1 photo and 1 location: the page
// shows counts and a collapsed panel, not a row per item, and the files
// were judged once when the screen was made, so the large page should cost
// about what the small one does.
void BM_DetailsPageBuildRatio(benchmark::State& state) {
    nearbyBenchSetUp();
    static const auto pending = nearbyPendingPhotos();
    auto large = detailsBenchScreen(pending, 50, 10);
    auto small = detailsBenchScreen(pending, 1, 1);
    const auto readsBefore = lumora::PrintableContent::fileSizeReads();
    double largeTime = 0;
    double smallTime = 0;
    bool largeFirst = true;
    for (auto _ : state) {
        if (largeFirst) {
            largeTime += detailsTimedBuild(*large);
            smallTime += detailsTimedBuild(*small);
        } else {
            smallTime += detailsTimedBuild(*small);
            largeTime += detailsTimedBuild(*large);
        }
        largeFirst = !largeFirst;
    }
    if (!large->nearbyLocationsView() || large->nearbyLocationsView()->services().size() != 10)
        state.SkipWithError("the large page should list ten locations");
    const auto pairs = static_cast<double>(state.iterations());
    state.counters["ratio"] = smallTime > 0 ? largeTime / smallTime : 0;
    state.counters["us_large"] = pairs > 0 ? largeTime * 1e6 / pairs : 0;
    state.counters["us_small"] = pairs > 0 ? smallTime * 1e6 / pairs : 0;
    // Builds read no file sizes: the selection was judged at creation.
    state.counters["size_reads"] =
        static_cast<double>(lumora::PrintableContent::fileSizeReads() - readsBefore);
}
BENCHMARK(BM_DetailsPageBuildRatio)->Unit(benchmark::kMicrosecond)->Apply(lumora::bench::steady);

// The printer's queue emptied (Get-Jobs of the jobs not completed answers
// none) over one connection kept for every check, each wait of it limited:
// nothing when it emptied, else what was waited for. ippeveprinter takes
// one job at a time and refuses the next as busy until the one before has
// ended, which is more than its printer-state tells (idle again before a
// job it took has started).
std::optional<std::string> waitForEmptyQueue(const platform::ResolvedPrinter& printer) {
    constexpr auto kLimit = std::chrono::seconds(60);
    constexpr int kWaitMs = 10000;
    const std::string what = "the printer at " + printer.uri + " to finish its jobs";
    http_t* http = httpConnect2(printer.host.c_str(), printer.port, nullptr, AF_UNSPEC,
                                HTTP_ENCRYPTION_IF_REQUESTED, 1, kWaitMs, nullptr);
    if (!http) return "cannot connect to wait for " + what + ": " + cupsLastErrorString();
    // A wait that hears nothing gives up rather than waiting again.
    httpSetTimeout(
        http, kWaitMs / 1000.0, [](http_t*, void*) { return 0; }, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    std::optional<std::string> failure;
    for (;;) {
        ipp_t* ask = ippNewRequest(IPP_OP_GET_JOBS);
        ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer.uri.c_str());
        ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
        ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-id");
        ipp_t* answer = cupsDoRequest(http, ask, ("/" + printer.resource).c_str());
        const bool answered = answer && ippGetStatusCode(answer) <= IPP_STATUS_OK_EVENTS_COMPLETE;
        const bool empty = answered && !ippFindAttribute(answer, "job-id", IPP_TAG_INTEGER);
        ippDelete(answer);
        if (!answered) {
            failure = "no answer to Get-Jobs while waiting for " + what + ": " + cupsLastErrorString();
            break;
        }
        if (empty) break;
        if (std::chrono::steady_clock::now() > deadline) {
            failure = "waited 60 s for " + what;
            break;
        }
        platform::Runtime::sleepFor(platform::milliseconds(5));
    }
    httpClose(http);
    return failure;
}

// The print dialog's hand-off to a Wi-Fi printer against a bare libcups
// Print-Job: one 20 MB PDF to ippeveprinter on a private avahi network
// (jobs done at once by a command that removes the spooled document, so
// that the spool does not grow by 20 MB a job for the minute ippeveprinter
// keeps a finished job), the printer resolved once before the loop. The
// backend's own work around the exchange (the format read from the bytes,
// the body written in pieces) should cost little against the exchange
// itself. Wall time per side (the printer's share is in both), on the
// real clock whatever clock the benchmarks before installed; skipped where
// namespaces cannot be made, ended with an error naming what it waited for
// when the printer stops answering.
void BM_WifiHandOffRatio(benchmark::State& state) {
    std::string why;
    if (!lumora::peers::AvahiPeerNetwork::namespacesAvailable(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    const auto earlierClock = platform::Runtime::clockPtr();
    platform::Runtime::setClock(std::make_shared<platform::SystemClock>());
    struct ClockBack {
        std::shared_ptr<platform::Clock> clock;
        ~ClockBack() { platform::Runtime::setClock(clock); }
    } clockBack{earlierClock};

    constexpr int kBenchPrinterPort = 8632;
    lumora::peers::AvahiPeerNetwork network("lumora-bench-printers");
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", network.busAddress().c_str(), 1);
    const auto discard = network.folder() / "discard-job";
    std::ofstream(discard) << "#!/bin/sh\nexec rm -f -- \"$1\"\n";
    std::filesystem::permissions(discard, std::filesystem::perms::owner_all);
    auto printerProcess = network.startIppPrinter(
        "Bench Printer", kBenchPrinterPort, {.formats = {"application/pdf"}, .command = discard.string()});
    lumora::peers::ScopedNetworkNamespace inside(network.networkNamespacePath());

    platform::Error error;
    std::optional<platform::ResolvedPrinter> printer;
    for (int attempt = 0; attempt < 3 && !printer; ++attempt)
        printer = platform::IppPrintBackend::resolve("Bench Printer._ipp._tcp.local", error);
    if (!printer) {
        state.SkipWithError(("the printer was not resolved: " + error.description).c_str());
        return;
    }

    constexpr std::size_t kPdfSize = 20u * 1024 * 1024;
    platform::Data pdf(kPdfSize, ' ');
    const std::string head = "%PDF-1.4\n";
    std::copy(head.begin(), head.end(), pdf.begin());
    const auto file = network.folder() / "bench.pdf";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
    platform::PrintJobRequest request;
    request.printerID = "Bench Printer._ipp._tcp.local";
    request.jobName = "bench";
    request.documents = {pdf};

    auto wallSecondsOf = [](auto&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Each side starts at an empty queue, waited for outside the timing;
    // the first failure ends the run.
    std::optional<std::string> failure;
    auto ours = [&] {
        if (!failure) failure = waitForEmptyQueue(*printer);
        if (failure) return 0.0;
        return wallSecondsOf([&] {
            const auto outcome = platform::IppPrintBackend::sendJobs(*printer, request);
            if (!outcome.completed)
                failure = "our job was refused: " + (outcome.error ? outcome.error->description : "");
        });
    };
    auto bare = [&] {
        if (!failure) failure = waitForEmptyQueue(*printer);
        if (failure) return 0.0;
        return wallSecondsOf([&] {
            http_t* http = httpConnect2(printer->host.c_str(), printer->port, nullptr, AF_UNSPEC,
                                        HTTP_ENCRYPTION_IF_REQUESTED, 1, 30000, nullptr);
            if (!http) {
                failure = "the bare side cannot connect: " + std::string(cupsLastErrorString());
                return;
            }
            httpSetTimeout(
                http, 30.0, [](http_t*, void*) { return 0; }, nullptr);
            ipp_t* job = ippNewRequest(IPP_OP_PRINT_JOB);
            ippAddString(job, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer->uri.c_str());
            ippAddString(job, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
            ippAddString(job, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "bench");
            ippAddString(job, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                         "application/pdf");
            ipp_t* response = cupsDoFileRequest(http, job, ("/" + printer->resource).c_str(), file.c_str());
            if (!response || ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE)
                failure = "the bare job was refused: " + std::string(cupsLastErrorString());
            ippDelete(response);
            httpClose(http);
        });
    };
    lumora::bench::AlternatingRatio ratio;
    for (auto _ : state) {
        ratio.run(ours, bare);
        if (failure) break;
    }
    if (failure) {
        state.SkipWithError(failure->c_str());
        return;
    }
    state.counters["ratio"] = ratio.ratio();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 *
                            static_cast<std::int64_t>(kPdfSize));
}
BENCHMARK(BM_WifiHandOffRatio)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(lumora::bench::steadyLong);

}  // namespace

namespace {

// A file list of `count` pending photos as the details screen hands them
// over (each taken and checked, its size read when it was judged), loaded
// with its rows in view. No limit and no quota: a toggle of the first row
// never crosses a head state, so no toggle reloads the list.
std::shared_ptr<lumora::ViewFilesListViewController> fileListBenchScreen(std::size_t count) {
    std::filesystem::create_directories(lumora::JobFolders::printFolder());
    std::vector<std::shared_ptr<lumora::PrintContentSelection>> items;
    for (std::size_t i = 0; i < count; ++i) {
        const auto folder = lumora::PrintableContent::makePathForJob();
        if (!folder) throw std::runtime_error("no job folder");
        const std::string name = "IMG_" + std::to_string(2000 + i) + ".jpg";
        std::ofstream(*folder / name, std::ios::binary) << std::string(400 + i % 7, 'j');
        auto content = lumora::PrintableContent::contentWithDataFileNameUrlShouldRender(
            std::nullopt, name, *folder / name, false);
        content->measureFileSize();
        auto selection = std::make_shared<lumora::PrintContentSelection>();
        selection->printableContent = std::move(content);
        items.push_back(std::move(selection));
    }
    auto screen = std::make_shared<lumora::ViewFilesListViewController>();
    screen->setPrintArray(std::move(items));
    screen->view();
    screen->viewFilesTableView()->reloadData();
    screen->viewFilesTableView()->layoutVisibleRowsIfNeeded();
    if (!screen->viewFilesTableView()->cellForRowAtIndexPath({0, 0}))
        throw std::runtime_error("the first row should be in view");
    return screen;
}

double fileListTimedToggle(lumora::ViewFilesListViewController& screen) {
    auto& table = *screen.viewFilesTableView();
    const auto start = std::chrono::steady_clock::now();
    screen.tableViewDidSelectRowAtIndexPath(table, {0, 0});
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A row checked or unchecked among 500 pending items against among 5: the
// head's figures follow the toggle without walking the items or reading a
// file again, so the long list should cost about what the short one does.
void BM_FileListToggleRatio(benchmark::State& state) {
    nearbyBenchSetUp();
    auto many = fileListBenchScreen(500);
    auto few = fileListBenchScreen(5);
    const auto readsBefore = lumora::PrintableContent::fileSizeReads();
    lumora::bench::AlternatingRatio ratio;
    for (auto _ : state) {
        ratio.run([&] { return fileListTimedToggle(*many); }, [&] { return fileListTimedToggle(*few); });
        // The rows' deselection fades end, untimed.
        platform::RunLoop::main().runFor(platform::seconds(1));
    }
    if (many->toggleReloads() != 0 || few->toggleReloads() != 0)
        state.SkipWithError("no toggle should reload the list");
    state.counters["ratio"] = ratio.ratio();
    state.counters["size_reads"] =
        static_cast<double>(lumora::PrintableContent::fileSizeReads() - readsBefore);
}
BENCHMARK(BM_FileListToggleRatio)->Unit(benchmark::kMicrosecond)->Apply(lumora::bench::steady);

}  // namespace
