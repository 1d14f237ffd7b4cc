#pragma once

#include <memory>
#include <string>

#include "Platform/UI/TableViewCell.h"

namespace platform {
class Button;
class ImageView;
class Label;
}  // namespace platform

namespace lumora {

// A row of a message's parts: its tick, its title (one line, or two when it
// needs them) and the information button that opens the part's preview.
class MessagePartCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "Cell";
    static constexpr const char* kTickImage = "select_";
    static constexpr double kUnticked = 0.22;
    static constexpr double kHeight = 60;

    MessagePartCell();
    std::string className() const override { return "EmailPartCell"; }

    void showTitle(const std::string& title);
    // The tick as ticked or not; a changed tick fades in.
    void showTick(bool ticked, bool changed);

    const std::shared_ptr<platform::ImageView>& check() const { return check_; }
    const std::shared_ptr<platform::Label>& title() const { return title_; }
    const std::shared_ptr<platform::Button>& info() const { return info_; }

private:
    std::shared_ptr<platform::ImageView> check_;
    std::shared_ptr<platform::Label> title_;
    std::shared_ptr<platform::Button> info_;
};

}  // namespace lumora
