/*
 * Builds a part's row from views at fixed places, then lets showTitle size and centre the text and
 * showTick set how strongly the tick image shows.
 */
#include "Email/Message/MessagePartCell.h"

#include <algorithm>

#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ResizableImage.h"

namespace lumora {

using platform::Rect;

namespace {

constexpr double kCheckLeft = 5;
constexpr double kCheckTop = 18;
constexpr double kCheckSize = 23;
constexpr double kTitleLeft = 40;
constexpr double kTitleWidth = 220;
constexpr double kTitleMaxHeight = 40;
constexpr double kTitleFontSize = 16;
constexpr double kOneLineHeight = 15;
constexpr double kInfoButtonSize = 44;
constexpr double kFadeSeconds = 0.3;

}  // namespace

MessagePartCell::MessagePartCell() : TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier) {
    setExclusiveTouch(true);
    check_ = std::make_shared<platform::ImageView>(Rect::make(kCheckLeft, kCheckTop, kCheckSize, kCheckSize));
    check_->setImageNamed(kTickImage);
    addSubview(check_);
    title_ = std::make_shared<platform::Label>(Rect::make(kTitleLeft, 0, kTitleWidth, kHeight));
    title_->setFontSize(kTitleFontSize);
    addSubview(title_);
    info_ = std::make_shared<platform::Button>(Rect::make(0, 0, kInfoButtonSize, kInfoButtonSize));
    info_->setImageForState(platform::ResizableImage::named("btn_file_info_"), platform::ControlStateNormal);
    setAccessoryView(info_);
}

void MessagePartCell::showTitle(const std::string& text) {
    auto& title = *title_;
    title.setText(text);
    // No line limit while measuring, so that sizeThatFits reports the full wrapped height; the
    // real limit is set from the result.
    title.setNumberOfLines(0);
    const double needed =
        std::min(kTitleMaxHeight, title.sizeThatFits(platform::Size{kTitleWidth, 0}).height);
    title.setNumberOfLines(needed <= kOneLineHeight ? 1 : 2);
    // Centres the title in the row: text that needs 70 is cut to 40, gets two lines and starts at
    // (60 - 40) / 2 = 10.
    title.setFrame(Rect::make(kTitleLeft, (kHeight - needed) / 2, kTitleWidth, needed));
}

void MessagePartCell::showTick(bool ticked, bool changed) {
    const double alpha = ticked ? 1.0 : kUnticked;
    if (!changed) {
        check_->setAlpha(alpha);
        return;
    }
    // The fade starts from nothing both ways: a row just unticked rises from 0 to 0.22, not down
    // from 1. The animation holds the image view itself, not the cell.
    check_->setAlpha(0);
    platform::View::animateWithDuration(kFadeSeconds, [check = check_, alpha] { check->setAlpha(alpha); });
}

}  // namespace lumora
