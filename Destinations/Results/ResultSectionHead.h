#pragma once

#include <memory>
#include <string>

#include "Platform/UI/ImageView.h"
#include "Platform/UI/ResizableImage.h"

namespace lumora {

// The head of a section of a list of services, made in code each time the
// list asks: the band picture over the list's width and 36 points, and the
// title at `labelX` in grey (60, 60, 60), system font of 15, on a clear
// background. The caller adds its mark at the left (an icon, a bar).
// Main thread only.
std::shared_ptr<platform::ImageView> makeResultSectionHead(double width, double labelX,
                                                           const std::string& title,
                                                           const platform::ResizableImage& band);

// The head of a group of services by support: the section head with the
// title at 38 and the group's 24-point status icon at (9, 8).
std::shared_ptr<platform::ImageView> makeSupportGroupHead(double width, const std::string& title,
                                                          const platform::ResizableImage& band,
                                                          const platform::ResizableImage& icon);

}  // namespace lumora
