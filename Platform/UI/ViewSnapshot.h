#pragma once

#include <memory>

#include "Platform/Graphics/Image.h"
#include "Platform/UI/Geometry.h"

namespace platform {

class View;

// A flat picture of a view tree: each shown view's background colour fills
// its frame (scaled by the view's and its superviews' alpha) over what lies
// behind, and an image view's pixels are drawn stretched over its frame.
// Texts and transforms are not drawn: the headless layer has no renderer,
// and a blurred backdrop needs only the colours and their places. The
// picture is `size` points at `scale` pixels per point, transparent where
// nothing is drawn. Main thread.
std::shared_ptr<Image> snapshotView(const View& view, Size size, double scale);

}  // namespace platform
