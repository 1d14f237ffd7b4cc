#pragma once

#include <optional>
#include <sstream>
#include <string>

#include "Platform/UI/Geometry.h"

namespace lumora::test {

// The middle of the place the browser face lists under `label` among the
// targets' frames (AppSession::targetFrames: label, x, y, width, height a
// line); nothing when none is listed so.
inline std::optional<platform::Point> middleOfTarget(const std::string& frames, const std::string& label) {
    std::istringstream lines(frames);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        double x = 0, y = 0, w = 0, h = 0;
        std::getline(fields, name, '\t');
        fields >> x >> y >> w >> h;
        if (name == label) return platform::Point{x + w / 2, y + h / 2};
    }
    return std::nullopt;
}

}  // namespace lumora::test
