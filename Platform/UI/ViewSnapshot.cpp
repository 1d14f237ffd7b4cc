/*
 * Forwards a snapshot request unchanged to renderViewImage, so callers needn't include the
 * renderer's header.
 */
#include "Platform/UI/ViewSnapshot.h"

#include "Platform/UI/Render/Renderer.h"

namespace platform {

std::shared_ptr<Image> snapshotView(const View& view, Size size, double scale) {
    return renderViewImage(view, size, scale);
}

}  // namespace platform
