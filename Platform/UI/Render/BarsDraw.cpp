// The bars the platform draws around the screens: the status bar and a
// navigation controller's bar.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Render/DrawContext.h"
#include "Platform/UI/Render/RenderParts.h"
#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/TextMeasure.h"

namespace platform::render {

namespace {

constexpr double kItemInset = 8;
constexpr double kItemFont = 17;
constexpr double kTitleFont = 17;
// How much of a disabled item's ink shows, of 255.
constexpr std::uint8_t kDisabledAlpha = 90;

// The width a bar item takes: an image at its size (at most 44 x 30), or
// its title (at most 100 wide) after the back chevron.
double barItemWidth(const BarButtonItem& item, bool isBack) {
    if (!item.image().isEmpty()) {
        Size s = item.image().size();
        if (s.width <= 0 || s.height <= 0) s = {30, 30};
        return std::min(s.width, 44.0);
    }
    const bool bold = item.style() == BarButtonItemStyle::Done;
    const double chevron = isBack ? 15 : 0;
    return chevron + std::min(100.0, TextMeasure::sizeOfText(item.title(), kItemFont, 0, 0, bold).width);
}

// Draws a bar item from `x` towards the middle (leading: rightwards) and
// answers its width.
double drawBarItem(const BarButtonItem& item, bool isBack, double x, bool leading, Rect bar,
                   DrawContext& context) {
    Color color = item.tintColor().value_or(kTint);
    if (!item.isEnabled()) color.alpha = kDisabledAlpha;
    const double width = barItemWidth(item, isBack);
    const double left = leading ? x : x - width;
    if (!item.image().isEmpty()) {
        Size s = item.image().size();
        if (s.width <= 0 || s.height <= 0) s = {30, 30};
        s = {std::min(s.width, 44.0), std::min(s.height, 30.0)};
        const Rect place = Rect::make(left, bar.midY() - s.height / 2, s.width, s.height);
        if (item.isEnabled()) {
            context.drawResizableImage(item.image(), place);
            return width;
        }
        // A picture has no ink colour to fade: the whole picture fades as
        // far as a disabled title does, so it reads as out of reach too.
        cairo_t* cr = context.cairo();
        cairo_push_group(cr);
        context.drawResizableImage(item.image(), place);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, kDisabledAlpha / 255.0);
        return width;
    }
    const bool bold = item.style() == BarButtonItemStyle::Done;
    const double chevron = isBack ? 15 : 0;
    if (isBack) {
        cairo_t* cr = context.cairo();
        cairo_new_path(cr);
        cairo_move_to(cr, left + 9, bar.midY() - 10);
        cairo_line_to(cr, left + 1, bar.midY());
        cairo_line_to(cr, left + 9, bar.midY() + 10);
        context.setColor(color);
        cairo_set_line_width(cr, 2.5);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    }
    TextStyle style;
    style.fontSize = kItemFont;
    style.bold = bold;
    style.color = color;
    context.drawText(item.title(), Rect::make(left + chevron, bar.minY(), width - chevron, bar.height()),
                     style);
    return width;
}

bool isBackItem(const NavigationController& nav) {
    auto top = nav.topViewController();
    return top && !top->navigationItem().leftBarButtonItem;
}

}  // namespace

Rect navigationTitleRoom(const NavigationController& nav, Rect bar) {
    double leftEdge = bar.minX() + kItemInset;
    double rightEdge = bar.maxX() - kItemInset;
    if (auto left = nav.leftBarItem()) leftEdge += barItemWidth(*left, isBackItem(nav)) + kItemInset;
    if (auto right = nav.rightBarItem()) rightEdge -= barItemWidth(*right, false) + kItemInset;
    const Rect between = Rect::make(leftEdge, bar.minY(), std::max(0.0, rightEdge - leftEdge), bar.height());
    auto top = nav.topViewController();
    if (!top) return between;
    // Centred on the bar while the title fits there; a title too long for
    // that takes the whole room between the items rather than being cut.
    const double half = std::min(bar.midX() - leftEdge, rightEdge - bar.midX());
    const auto& item = top->navigationItem();
    const double wanted = item.titleView ? item.titleView->frame().width()
                                         : TextMeasure::sizeOfText(item.title, kTitleFont, 0, 0, true).width;
    if (half > 40 && wanted <= 2 * half)
        return Rect::make(bar.midX() - half, bar.minY(), 2 * half, bar.height());
    return between;
}

void drawNavigationBar(const NavigationController& nav, Rect bar, DrawContext& context) {
    // The bar's colour runs up behind the status bar.
    context.fillRect(Rect::make(bar.minX(), 0, bar.width(), bar.maxY()), kBarBackground);
    context.fillRect(Rect::make(bar.minX(), bar.maxY() - context.hairline(), bar.width(), context.hairline()),
                     kBarHairline);
    auto top = nav.topViewController();
    if (auto left = nav.leftBarItem())
        drawBarItem(*left, isBackItem(nav), bar.minX() + kItemInset, true, bar, context);
    if (auto right = nav.rightBarItem())
        drawBarItem(*right, false, bar.maxX() - kItemInset, false, bar, context);
    const std::string title = top ? top->navigationItem().title : std::string();
    const Rect room = navigationTitleRoom(nav, bar);
    // A title view (a logo) stands centred in that room instead of the text.
    if (const auto& titleView = top ? top->navigationItem().titleView : nullptr) {
        const Size size = titleView->frame().size;
        const double w = std::min(size.width, room.width());
        const double h = std::min(size.height, bar.height());
        renderViewInFrame(*titleView, Rect::make(room.midX() - w / 2, bar.midY() - h / 2, w, h), context);
        return;
    }
    TextStyle style;
    style.fontSize = kTitleFont;
    style.bold = true;
    style.alignment = TextAlignment::Center;
    context.drawText(title, room, style);
}

void drawStatusBar(const Application& app, DrawContext& context) {
    const Rect bar = app.statusBarFrame();
    TextStyle style;
    style.fontSize = 12;
    context.drawText("Lumora", Rect::make(6, bar.minY(), 100, bar.height()), style);
    const std::time_t now = std::chrono::system_clock::to_time_t(Runtime::wallNow());
    std::tm local{};
    localtime_r(&now, &local);
    char time[16];
    std::strftime(time, sizeof time, "%H:%M", &local);
    style.bold = true;
    style.alignment = TextAlignment::Center;
    context.drawText(time, Rect::make(bar.midX() - 40, bar.minY(), 80, bar.height()), style);
    if (app.isNetworkActivityIndicatorVisible()) {
        style.bold = false;
        style.alignment = TextAlignment::Left;
        context.drawText("\u25CC", Rect::make(62, bar.minY(), 14, bar.height()), style);
    }
    // The battery: an outline, its level and the terminal.
    const Rect battery = Rect::make(bar.maxX() - 6 - 25, bar.midY() - 5.5, 22, 11);
    context.strokeRect(battery, Color{0, 0, 0, 255}, 1, 2.5);
    context.fillRect(EdgeInsets{2, 2, 2, 2}.inset(battery), Color{0, 0, 0, 255}, 1);
    context.fillRect(Rect::make(battery.maxX() + 1, battery.midY() - 2, 1.5, 4), Color{0, 0, 0, 255});
}

}  // namespace platform::render
