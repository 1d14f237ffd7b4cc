// A web view's picture of its page as it now shows, as a step of the runner
// ends with one: the browser, slow to draw on a busy machine, is waited for
// (in real time, bounded) before the view is drawn.
#pragma once

#include <chrono>
#include <memory>

#include "Platform/Graphics/Image.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/Web/WebView.h"

namespace lumora::test {

inline std::shared_ptr<platform::Image> currentPageImage(platform::WebView& view) {
    platform::RunLoop::main().runUntil([&] { return view.hasCurrentPicture(); }, std::chrono::seconds(60));
    return view.pageImage();
}

}  // namespace lumora::test
