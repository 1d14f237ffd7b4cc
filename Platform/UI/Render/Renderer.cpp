#include "Platform/UI/Render/Renderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/Render/DrawContext.h"
#include "Platform/UI/Render/RenderParts.h"
#include "Platform/UI/ScreenOrder.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Window.h"

namespace platform {

namespace {

// The navigation controllers on screen, by their views: a controller's bar
// is painted over its view, right after the view's subviews, so that what
// the window shows above (a popup's backdrop) covers the bar too.
using NavigationViews = std::map<const View*, const NavigationController*>;

NavigationViews navigationViews() {
    NavigationViews out;
    for (const auto& screen : ScreenOrder::screens()) {
        const auto* nav = dynamic_cast<const NavigationController*>(screen.get());
        if (nav && screen->isViewLoaded()) out[screen->viewIfLoaded().get()] = nav;
    }
    return out;
}

// Subviews left out of a view's painting (the window's, which are painted in
// the order of what is on screen).
using LeftOut = std::vector<const View*>;

// The alert's box stands in the middle of the screen, on whole points.
Point alertOrigin(const Application& app, const AlertView& alert) {
    const Size size = app.screenBounds().size;
    const Size box = render::alertBoxSize(alert);
    return Point{std::round((size.width - box.width) / 2), std::round((size.height - box.height) / 2)};
}

bool drawable(const ViewTransform& t) {
    return std::isfinite(t.scaleX) && std::isfinite(t.scaleY) && std::isfinite(t.rotation) && t.scaleX != 0 &&
           t.scaleY != 0;
}

void paint(const View& view, Rect frame, DrawContext& context, const NavigationViews& navs,
           const LeftOut& leftOut = {}) {
    if (!view.isVisible() || !drawable(view.transform())) return;
    cairo_t* cr = context.cairo();
    cairo_save(cr);
    cairo_translate(cr, frame.minX(), frame.minY());
    const ViewTransform t = view.transform();
    if (!t.isIdentity()) {
        const double cx = frame.width() / 2;
        const double cy = frame.height() / 2;
        cairo_translate(cr, cx, cy);
        cairo_rotate(cr, t.rotation);
        cairo_scale(cr, t.scaleX, t.scaleY);
        cairo_translate(cr, -cx, -cy);
    }
    const bool apart = view.alpha() < 1.0;
    if (apart) cairo_push_group(cr);
    const Rect bounds{{0, 0}, frame.size};
    if (view.clipsToBounds()) {
        context.roundedRectPath(bounds, view.cornerRadius());
        cairo_clip(cr);
    }
    if (auto color = view.backgroundColor()) context.fillRect(bounds, *color, view.cornerRadius());
    cairo_save(cr);
    view.draw(context);
    cairo_restore(cr);
    // A scroll view shows its content moved by the offset.
    const auto* scroll = dynamic_cast<const ScrollView*>(&view);
    const Point offset = scroll ? scroll->contentOffset() : Point{0, 0};
    cairo_save(cr);
    cairo_translate(cr, -offset.x, -offset.y);
    for (const auto& child : view.subviews()) {
        if (std::find(leftOut.begin(), leftOut.end(), child.get()) == leftOut.end())
            paint(*child, child->frame(), context, navs, leftOut);
    }
    cairo_restore(cr);
    cairo_save(cr);
    view.drawOver(context);
    cairo_restore(cr);
    if (auto it = navs.find(&view); it != navs.end() && !it->second->isNavigationBarHidden()) {
        // Where the screens below it measure it from (their top inset).
        Rect bar = it->second->navigationBarFrame();
        bar.size.width = frame.width();
        render::drawNavigationBar(*it->second, bar, context);
    }
    if (auto border = view.borderColor(); border && view.borderWidth() > 0) {
        context.strokeRect(bounds, *border, view.borderWidth(), view.cornerRadius());
    }
    if (apart) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, view.alpha());
    }
    cairo_restore(cr);
}

// The popover's arrow, as long as the panel stands off what it points at.
constexpr double kArrow = 13;

Rect rectOnScreen(Rect rect, const View& in) {
    for (const View* v = &in; v; v = v->superview()) {
        rect.origin.x += v->frame().minX();
        rect.origin.y += v->frame().minY();
    }
    return rect;
}

// Where a bar button stands: at the end of the bar on screen that shows it
// (the width of a short title).
std::optional<Rect> barItemOnScreen(const BarButtonItem& item) {
    constexpr double kItemInset = 8;
    constexpr double kItemWidth = 44;
    for (const auto& [view, nav] : navigationViews()) {
        if (nav->isNavigationBarHidden()) continue;
        const bool left = nav->leftBarItem().get() == &item;
        if (!left && nav->rightBarItem().get() != &item) continue;
        Rect bar = rectOnScreen(nav->navigationBarFrame(), *view);
        bar.size.width = view->frame().width();
        return Rect::make(left ? bar.minX() + kItemInset : bar.maxX() - kItemInset - kItemWidth, bar.minY(),
                          kItemWidth, bar.height());
    }
    return std::nullopt;
}

// The rectangle a popover points at, on the screen.
Rect popoverAnchorOnScreen(const PopoverController& popover) {
    if (auto item = popover.presentedFromBarButtonItem()) {
        if (auto onBar = barItemOnScreen(*item)) return *onBar;
    }
    if (auto from = popover.presentedInView()) return rectOnScreen(popover.presentedFromRect(), *from);
    return popover.presentedFromRect();
}

struct Surface {
    cairo_surface_t* surface;
    cairo_t* cr;
    Surface(Size size, double scale)
        : surface(cairo_image_surface_create(
              CAIRO_FORMAT_ARGB32, std::max(0, static_cast<int>(std::lround(size.width * scale))),
              std::max(0, static_cast<int>(std::lround(size.height * scale))))),
          cr(cairo_create(surface)) {
        cairo_scale(cr, scale, scale);
    }
    // Draws into a surface that is kept elsewhere too.
    Surface(cairo_surface_t* kept, double scale)
        : surface(cairo_surface_reference(kept)), cr(cairo_create(kept)) {
        cairo_scale(cr, scale, scale);
    }
    ~Surface() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
};

}  // namespace

void View::draw(DrawContext&) const {}

void renderView(const View& view, DrawContext& context) {
    renderViewInFrame(view, view.frame(), context);
}

void renderViewInFrame(const View& view, Rect frame, DrawContext& context) {
    assertMainThread();
    paint(view, frame, context, navigationViews());
}

std::shared_ptr<Image> renderViewImage(const View& view, Size size, double scale) {
    Surface surface(size, scale);
    DrawContext context(surface.cr, scale);
    renderViewInFrame(view, Rect{{0, 0}, view.frame().size}, context);
    return imageFromSurface(surface.surface, scale);
}

std::shared_ptr<Image> Window::snapshot() const {
    return renderViewImage(*this, frame().size, DeviceState::current().profile.scale);
}

std::shared_ptr<Image> renderScreenImage(Application& app) {
    return renderScreenImage(app, DeviceState::current().profile.scale);
}

namespace {

// A popover's bubble: its panel with the content (what its layer paints),
// and the arrow from the panel's edge to what it points at.
void paintPopover(Application& app, const PopoverController& popover, View& content, DrawContext& context) {
    const Rect panel = popoverFrameOnScreen(app, popover);
    context.fillRect(Rect::make(panel.minX() - 1, panel.minY() - 1, panel.width() + 2, panel.height() + 2),
                     Color{0, 0, 0, 90});
    if (auto background = popover.backgroundColor()) context.fillRect(panel, *background);
    content.layoutIfNeeded();
    renderViewInFrame(content, panel, context);
    // In the colour of the panel's edge where it starts (its bar, on top).
    const Rect anchor = popoverAnchorOnScreen(popover);
    const bool below = popover.popoverArrowDirection() != PopoverArrowDirectionDown;
    const double tipX = std::clamp(anchor.midX(), panel.minX() + kArrow + 4, panel.maxX() - kArrow - 4);
    const double baseY = below ? panel.minY() : panel.maxY();
    const double tipY = below ? baseY - kArrow : baseY + kArrow;
    cairo_t* cr = context.cairo();
    cairo_new_path(cr);
    cairo_move_to(cr, tipX - kArrow, baseY);
    cairo_line_to(cr, tipX, tipY);
    cairo_line_to(cr, tipX + kArrow, baseY);
    cairo_close_path(cr);
    context.setColor(Color{0, 0, 0, 90});
    cairo_set_line_width(cr, 2 * context.hairline());
    cairo_stroke_preserve(cr);
    context.setColor(below ? render::kBarBackground
                           : popover.backgroundColor().value_or(Color{255, 255, 255, 255}));
    cairo_fill(cr);
}

}  // namespace

namespace {

// What is on the screen, painted into `surface` (of the screen's size at
// `scale`). Opaque everywhere: black first, every drawing over it.
void paintScreen(Application& app, Surface& surface, Size size, double scale) {
    DrawContext context(surface.cr, scale);
    // The device shows black where no screen covers the window.
    context.fillRect(Rect{{0, 0}, size}, Color{0, 0, 0, 255});
    if (auto top = app.topViewController()) top->layoutViewIfNeeded();
    auto window = app.keyWindow();
    if (window) window->layoutIfNeeded();
    // What is on screen, back to front: the window itself, then what the
    // order paints (each layer's: the root's view, a sheet's dimming and
    // view, a popover's content in its bubble; then the window's overlays,
    // its views of no layer in front of the root's: a popup's backdrop), so
    // that what is drawn in front is what the order puts in front and what
    // takes the touch.
    const auto layers = ScreenOrder::layers();
    const auto navs = navigationViews();
    const auto painted = ScreenOrder::painted(layers);
    if (window) {
        // The window with what lies beneath its root's view; its other
        // views come in the order of what is on screen.
        LeftOut later;
        for (const auto& p : painted) later.push_back(p.view.get());
        paint(*window, Rect{{0, 0}, window->frame().size}, context, navs, later);
    }
    for (const auto& p : painted) {
        if (p.layer && p.layer->kind == ScreenLayer::Kind::Popover)
            paintPopover(app, *p.layer->popover, *p.view, context);
        else
            paint(*p.view, p.view->frame(), context, navs);
    }
    if (!app.isStatusBarHidden()) render::drawStatusBar(app, context);
    if (auto alert = app.topAlert()) {
        context.fillRect(Rect{{0, 0}, size}, render::kDimming);
        alert->layoutIfNeeded();
        renderViewInFrame(*alert, Rect{alertOrigin(app, *alert), alert->frame().size}, context);
    }
}

}  // namespace

std::shared_ptr<Image> renderScreenImage(Application& app, double scale) {
    assertMainThread();
    const Size size = app.screenBounds().size;
    Surface surface(size, scale);
    paintScreen(app, surface, size, scale);
    return imageFromSurface(surface.surface, scale);
}

std::vector<Rect> alertButtonFramesOnScreen(Application& app) {
    std::vector<Rect> frames;
    auto alert = app.topAlert();
    if (!alert) return frames;
    alert->layoutIfNeeded();
    const Point origin = alertOrigin(app, *alert);
    for (Rect frame : render::alertButtonFrames(*alert)) {
        frame.origin.x += origin.x;
        frame.origin.y += origin.y;
        frames.push_back(frame);
    }
    return frames;
}

Rect popoverFrameOnScreen(Application& app, const PopoverController& popover) {
    // Below the rectangle it points at (or above it, for an arrow pointing
    // down), kept inside the screen.
    const Size size = app.screenBounds().size;
    const Rect anchor = popoverAnchorOnScreen(popover);
    const Size box = popover.contentViewController()->view()->frame().size;
    constexpr double kMargin = 10;
    const double x = std::clamp(anchor.midX() - box.width / 2, kMargin,
                                std::max(kMargin, size.width - box.width - kMargin));
    const bool below = popover.popoverArrowDirection() != PopoverArrowDirectionDown;
    const double y = below ? anchor.maxY() + kArrow : anchor.minY() - kArrow - box.height;
    return Rect{{x, y}, box};
}

namespace {

std::optional<Error> writePngBytes(const std::optional<Data>& bytes, const std::filesystem::path& file) {
    if (!bytes) return Error{"Render", 1, "the picture could not be encoded as PNG"};
    return AtomicFile::write(
        file, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), 0644);
}

}  // namespace

std::optional<Error> writePng(const Image& image, const std::filesystem::path& file) {
    return writePngBytes(pngRepresentation(image, PngCompression::Fastest), file);
}

namespace {

// What screen shots draw into and encode into, kept from one shot to the
// next: a walk takes a shot after every step, and a new drawing surface and
// encoder buffer each time (12 and 14 MiB on the tablet) were fresh pages
// each time, which the kernel clears and maps anew (under AddressSanitizer,
// which maps every large allocation afresh and holds a freed one back, at
// every shot). A surface for each screen size in use (a turn changes it),
// the encoder's buffer shared. The main thread's alone.
class ShotCanvas {
public:
    ShotCanvas() = default;
    ~ShotCanvas() {
        for (auto& [pixels, surface] : surfaces_) cairo_surface_destroy(surface);
    }
    ShotCanvas(const ShotCanvas&) = delete;
    ShotCanvas& operator=(const ShotCanvas&) = delete;

    // A surface of this many pixels, cleared as a new one is.
    cairo_surface_t* surface(int width, int height) {
        const auto key = std::pair{width, height};
        auto it = surfaces_.find(key);
        if (it == surfaces_.end()) {
            // Portrait and landscape; any other size (a test's other device)
            // takes the place of those.
            if (surfaces_.size() >= 2) {
                for (auto& [pixels, surface] : surfaces_) cairo_surface_destroy(surface);
                surfaces_.clear();
            }
            it = surfaces_.emplace(key, cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)).first;
            return it->second;
        }
        // Transparent, as a new surface: the screen's black is then drawn
        // over it as over a new one, its antialiased edge included.
        cairo_t* cr = cairo_create(it->second);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_destroy(cr);
        return it->second;
    }
    Data& encoded() { return encoded_; }

private:
    std::map<std::pair<int, int>, cairo_surface_t*> surfaces_;
    Data encoded_;
};

ShotCanvas& shotCanvas() {
    static ShotCanvas canvas;
    return canvas;
}

}  // namespace

std::optional<Error> writeScreenPng(Application& app, const std::filesystem::path& file) {
    assertMainThread();
    // Encoded from the drawing surface as it lies: a screen shot is taken
    // after every step of a walk, and a copy of every pixel in RGBA first
    // was most of its cost.
    const Size size = app.screenBounds().size;
    const double scale = DeviceState::current().profile.scale;
    ShotCanvas& canvas = shotCanvas();
    Surface surface(canvas.surface(std::max(0, static_cast<int>(std::lround(size.width * scale))),
                                   std::max(0, static_cast<int>(std::lround(size.height * scale)))),
                    scale);
    paintScreen(app, surface, size, scale);
    cairo_surface_flush(surface.surface);
    Data& bytes = canvas.encoded();
    const auto written = writePngOfOpaqueWords(
        bytes, cairo_image_surface_get_data(surface.surface), cairo_image_surface_get_width(surface.surface),
        cairo_image_surface_get_height(surface.surface), cairo_image_surface_get_stride(surface.surface),
        PngCompression::Fastest);
    if (!written) return Error{"Render", 1, "the picture could not be encoded as PNG"};
    return AtomicFile::write(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), *written),
                             0644);
}

std::optional<Error> writeViewPng(const View& view, const std::filesystem::path& file) {
    return writePng(*renderViewImage(view, view.frame().size, DeviceState::current().profile.scale), file);
}

}  // namespace platform
