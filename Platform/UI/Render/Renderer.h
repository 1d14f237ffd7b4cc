#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Geometry.h"

namespace platform {

class Application;
class DrawContext;
class PopoverController;
class View;

// Paints a view tree: each shown view (not hidden, alpha above 0), back to
// front, moved to its frame and turned by its transform about its centre,
// its background filled (with its corner radius), its own drawing (View::
// draw), then its subviews (cut at its bounds when it clips), then its
// border; a view of alpha below 1 is painted apart and laid over at that
// alpha. A view that is a navigation controller's view also shows the
// navigation bar of its top screen. Main thread.
void renderView(const View& view, DrawContext& context);
// As renderView, with the view placed at `frame` instead of its own frame.
void renderViewInFrame(const View& view, Rect frame, DrawContext& context);

// A picture of a view alone: `size` points at `scale` pixels per point, the
// view at the origin whatever its frame, transparent where nothing is drawn.
std::shared_ptr<Image> renderViewImage(const View& view, Size size, double scale);

// The whole screen as the user sees it, at the device's scale, in the order
// of what is on screen (ScreenOrder): the key window's own background, each
// layer back to front (the root's view, a sheet's dimming and view, a
// popover's bubble), the window's overlays (its views of no layer), the
// status bar, and in front the top alert over a dimmed screen. Opaque.
std::shared_ptr<Image> renderScreenImage(Application& app);
std::shared_ptr<Image> renderScreenImage(Application& app, double scale);

// Where the user sees things the screen layer draws outside the window's
// views (a browser's clicks land there): the top alert's buttons, in
// button order (none without an alert), and a popover's content.
std::vector<Rect> alertButtonFramesOnScreen(Application& app);
// The front action sheet's buttons on a phone, in button order (none without
// a sheet, or for one in a tablet's popover, whose buttons are views).
std::vector<Rect> actionSheetButtonFramesOnScreen(Application& app);
Rect popoverFrameOnScreen(Application& app, const PopoverController& popover);

// Writes an image as a PNG file (replacing the file whole), compressed for
// speed: these are screen shots.
std::optional<Error> writePng(const Image& image, const std::filesystem::path& file);
// The screen, or a view alone (its frame's size), as a PNG file at the
// device's scale.
std::optional<Error> writeScreenPng(Application& app, const std::filesystem::path& file);
std::optional<Error> writeViewPng(const View& view, const std::filesystem::path& file);

}  // namespace platform
