#pragma once

#include <string>

#include "Platform/UI/Button.h"

namespace lumora {

// One tile of the directory grid: the button the user taps, carrying the
// directory it stands for.
class TileButton : public platform::Button {
public:
    TileButton() = default;
    std::string className() const override { return "TileButton"; }

    const std::string& directoryId() const { return directoryId_; }
    void setDirectoryId(std::string id) { directoryId_ = std::move(id); }
    const std::string& directoryType() const { return directoryType_; }
    void setDirectoryType(std::string type) { directoryType_ = std::move(type); }

private:
    std::string directoryId_;
    std::string directoryType_;
};

}  // namespace lumora
