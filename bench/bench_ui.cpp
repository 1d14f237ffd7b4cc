// Cost of the screen layer: what it takes to lay out and draw what a screen
// shows, on the phone568 profile at its scale, text in the installed font.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Settings/MoreViewController.h"
#include "App/Shell/ScreenRegistration.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Render/DrawContext.h"
#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/TableView.h"
#include "bench/Steady.h"

namespace {

using Clock = std::chrono::steady_clock;

// The screen layer as the application has it: this thread is the main
// thread, the device is the phone568 profile.
const platform::DeviceProfile& phoneScreen() {
    static const platform::DeviceProfile profile = [] {
        platform::Runtime::adoptMainThread();
        auto p = *platform::DeviceState::profileNamed("phone568");
        platform::DeviceState::setProfile(p);
        platform::Application::sharedApplication().reset();
        return p;
    }();
    return profile;
}

// A picture of the screen's size to draw into, kept between iterations so
// that only the drawing is timed.
class ScreenSurface {
public:
    explicit ScreenSurface(const platform::DeviceProfile& p)
        : scale_(p.scale),
          surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                              static_cast<int>(std::lround(p.screenWidth * p.scale)),
                                              static_cast<int>(std::lround(p.screenHeight * p.scale)))),
          cr_(cairo_create(surface_)) {
        cairo_scale(cr_, scale_, scale_);
    }
    ~ScreenSurface() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    ScreenSurface(const ScreenSurface&) = delete;
    ScreenSurface& operator=(const ScreenSurface&) = delete;

    void draw(const platform::View& view) {
        cairo_save(cr_);
        cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr_);
        cairo_restore(cr_);
        platform::DrawContext context(cr_, scale_);
        platform::renderView(view, context);
        cairo_surface_flush(surface_);
    }

private:
    double scale_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

// A list as the screens make one: cells reused by identifier, a text and a
// disclosure mark per row, heights from the delegate's hook (the costlier
// way, which every row's offset goes through).
class BenchList : public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    explicit BenchList(std::size_t rows) : rows_(rows) {}
    std::size_t tableViewNumberOfRowsInSection(platform::TableView&, std::size_t) override { return rows_; }
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& table, const platform::IndexPath& ip) override {
        auto cell = table.dequeueReusableCellWithIdentifier("Row");
        if (!cell)
            cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "Row");
        // Texts of one length in both lists: drawing more glyphs is not what
        // the ratio is about.
        char text[32];
        std::snprintf(text, sizeof text, "Printer %05zu", ip.row);
        cell->textLabel().setText(text);
        cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                           const platform::IndexPath&) override {
        return kRowHeight;
    }
    static constexpr double kRowHeight = 44;

private:
    std::size_t rows_;
};

// One table filling the screen, scrolled so that `topRow` is its first row.
struct ListOnScreen {
    ListOnScreen(const platform::DeviceProfile& p, std::size_t rows, std::size_t topRow)
        : list(std::make_shared<BenchList>(rows)),
          table(std::make_shared<platform::TableView>(
              platform::Rect::make(0, 0, p.screenWidth, p.screenHeight), platform::TableViewStyle::Plain)),
          surface(p) {
        table->setDataSource(list);
        table->setDelegate(list);
        table->reloadData();
        table->scrollToRowAtIndexPath({0, topRow}, platform::TableViewScrollPosition::Top);
    }
    // Everything a viewport costs: counts and offsets, the cells of the rows
    // in view, their layout and the picture.
    double layOutAndDraw() {
        const auto start = Clock::now();
        table->reloadData();
        table->layoutIfNeeded();
        surface.draw(*table);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::shared_ptr<BenchList> list;
    std::shared_ptr<platform::TableView> table;
    ScreenSurface surface;
};

// One viewport of a list of 10,000 rows, scrolled to its middle, against
// the same viewport of a list with just the rows that fill it: the long list
// should cost about what the screenful costs.
void BM_TableViewportRatio(benchmark::State& state) {
    const auto& p = phoneScreen();
    const auto fill = static_cast<std::size_t>(std::ceil(p.screenHeight / BenchList::kRowHeight));
    ListOnScreen longList(p, 10000, 5000);
    ListOnScreen screenful(p, fill, 0);
    double longTime = 0;
    double shortTime = 0;
    bool longFirst = true;
    for (auto _ : state) {
        // Alternate which goes first, so that neither always finds the
        // caches warmed by the other.
        if (longFirst) {
            longTime += longList.layOutAndDraw();
            shortTime += screenful.layOutAndDraw();
        } else {
            shortTime += screenful.layOutAndDraw();
            longTime += longList.layOutAndDraw();
        }
        longFirst = !longFirst;
    }
    state.counters["ratio"] = shortTime > 0 ? longTime / shortTime : 0;
    state.counters["rows_in_view"] = static_cast<double>(longList.table->indexPathsForVisibleRows().size());
}
BENCHMARK(BM_TableViewportRatio)->Unit(benchmark::kMicrosecond)->Apply(lumora::bench::steady);

// The application's resources and a data root of its own (the settings read
// the store and the secure store), removed at exit.
void useApplicationData() {
    static const bool ready = [] {
        static const std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("lumora-bench-ui-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        ::setenv("LUMORA_DATA_ROOT", root.c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        });
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        lumora::registerApplicationScreens();
        return true;
    }();
    (void)ready;
}

// Makes the screen, loads its view, and lays it out as it appears and goes,
// at the size of the screen; answers the seconds it took.
template <class Make>
double buildAndLayOut(const platform::DeviceProfile& p, Make make) {
    const auto start = Clock::now();
    std::shared_ptr<platform::ViewController> screen = make();
    screen->view()->setFrame(platform::Rect::make(0, 0, p.screenWidth, p.screenHeight));
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
    screen->layoutViewIfNeeded();
    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The settings screen made through the screen catalogue against the same
// screen made directly: the catalogue's lookup and the factory's call should
// cost next to nothing beside building the screen.
void BM_SettingsCatalogueRatio(benchmark::State& state) {
    const auto& p = phoneScreen();
    useApplicationData();
    auto& catalogue = lumora::ScreenCatalogue::shared();
    double viaCatalogue = 0;
    double direct = 0;
    bool catalogueFirst = true;
    for (auto _ : state) {
        const auto throughCatalogue = [&] {
            viaCatalogue += buildAndLayOut(p, [&] { return catalogue.make("MoreViewController"); });
        };
        const auto made = [&] {
            direct += buildAndLayOut(p, [] { return std::make_shared<lumora::MoreViewController>(); });
        };
        if (catalogueFirst) {
            throughCatalogue();
            made();
        } else {
            made();
            throughCatalogue();
        }
        catalogueFirst = !catalogueFirst;
    }
    state.counters["ratio"] = direct > 0 ? viaCatalogue / direct : 0;
}
BENCHMARK(BM_SettingsCatalogueRatio)->Unit(benchmark::kMicrosecond)->Apply(lumora::bench::steady);

}  // namespace
