#pragma once

#include <string>

#include "Platform/UI/Geometry.h"

namespace platform {
class ScrollView;
class WebView;
}  // namespace platform

namespace lumora::app {

// A pointer on the screen's picture (the browser face): what lies under a
// point as the user sees it, the same things the description numbers.
// Main thread.

// A click: the front alert's button there; else a phone's action sheet's
// button there; else, outside the front popover, a tap outside it (which
// closes it); else the front-most view there that takes a tap or a finger's
// touches (of a popup laid over the screen, the front popover or the top
// screen; a web page takes it at its point), or a bar button. False when
// nothing there takes it.
bool tapAtPoint(platform::Point point);
// A wheel: the front-most scroll view under the point (a table, a page)
// that has room that way moves by (dx, dy) points. False when none does.
bool scrollAtPoint(platform::Point point, double dx, double dy);
// What the browser page says of a wheel that moves nothing, and `scroll`
// of a drag that finds nothing to move.
inline constexpr char kNothingScrolls[] = "nothing there scrolls";
// Whether a drag by (dx, dy) would move the scroll view's content at all.
bool roomToScroll(const platform::ScrollView& scroll, double dx, double dy);
// A drag of a web view's page by (dx, dy): whether it moved the page, whose
// room its drag decides on the browser's newest measure of it.
bool dragsPage(platform::WebView& web, double dx, double dy);
// The targets' frames on the screen, one per line: label, x, y, width,
// height (tab-separated); an alert's or a phone's action sheet's buttons by
// their titles.
std::string targetFramesOnScreen();

}  // namespace lumora::app
