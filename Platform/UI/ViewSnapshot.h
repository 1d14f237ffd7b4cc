#pragma once

#include <memory>

#include "Platform/Graphics/Image.h"
#include "Platform/UI/Geometry.h"

namespace platform {

class View;

// A picture of a view tree as the renderer draws it (Render/Renderer.h):
// `size` points at `scale` pixels per point, the view at the picture's
// origin whatever its frame, transparent where nothing is drawn. Main
// thread.
std::shared_ptr<Image> snapshotView(const View& view, Size size, double scale);

}  // namespace platform
