// The alert as the platform shows it: a rounded box with the title, the
// message and a row (two buttons) or a column of buttons below hairlines.
#include <algorithm>
#include <vector>

#include "Platform/UI/AlertView.h"
#include "Platform/UI/Render/DrawContext.h"
#include "Platform/UI/Render/RenderParts.h"
#include "Platform/UI/TextMeasure.h"

namespace platform {

namespace {

constexpr double kPadding = 20;
constexpr double kTextInset = 16;
constexpr double kButtonHeight = 44;
constexpr double kTitleSize = 17;
constexpr double kMessageSize = 13;

// Positions in the alert's own coordinates. A text that is empty leaves its rect at the default.
struct AlertLayout {
    Rect title;
    Rect message;
    double buttonsTop = 0;
    Size box;
};

// Walks down the box with one running y; size, button frames and drawing all come from it. For a
// title 20 high and a message 16 high, the title stands at 20, the message at 44 and the buttons
// at 80; two buttons then make the box 124 high.
AlertLayout layoutAlert(const AlertView& alert) {
    AlertLayout l;
    const double width = alert.frame().width();
    const double textWidth = std::max(1.0, width - 2 * kTextInset);
    double y = kPadding;
    if (!alert.title().empty()) {
        const double h = TextMeasure::sizeOfText(alert.title(), kTitleSize, textWidth, 0, true).height;
        l.title = Rect::make(kTextInset, y, textWidth, h);
        y += h + 4;
    }
    if (!alert.message().empty()) {
        const double h = TextMeasure::sizeOfText(alert.message(), kMessageSize, textWidth).height;
        l.message = Rect::make(kTextInset, y, textWidth, h);
        y += h + 4;
    }
    // Each text above left a gap of 4 behind it; taking 4 off here makes the space under the last
    // one exactly kPadding. With no text at all the buttons start at 36.
    y += kPadding - 4;
    // A subclass's own views (a wait box's spinner) stay inside the box.
    for (const auto& child : alert.subviews()) {
        // Only ever pushes the buttons down: a visible child ending at 90 moves them from 80 to
        // 105, while one ending at 50 changes nothing. Hidden children take no room.
        if (child->isVisible()) y = std::max(y, child->frame().maxY() + 15);
    }
    l.buttonsTop = y;
    const int n = alert.numberOfButtons();
    // Two buttons need one row of 44, since they stand side by side; three need 132, and none adds
    // nothing.
    y += n == 0 ? 0 : (n == 2 ? kButtonHeight : kButtonHeight * n);
    l.box = {width, y};
    return l;
}

}  // namespace

namespace render {

Size alertBoxSize(const AlertView& alert) {
    return layoutAlert(alert).box;
}

// The frames follow the button indexes, so entry i belongs to button i. The case of two must match
// the height chosen in layoutAlert: in a box 270 wide they cover 0 to 135 and 135 to 270.
std::vector<Rect> alertButtonFrames(const AlertView& alert) {
    const AlertLayout l = layoutAlert(alert);
    const int n = alert.numberOfButtons();
    std::vector<Rect> frames;
    for (int i = 0; i < n; ++i) {
        // Two buttons share a row; any other number stands in a column.
        frames.push_back(n == 2
                             ? Rect::make(i * l.box.width / 2, l.buttonsTop, l.box.width / 2, kButtonHeight)
                             : Rect::make(0, l.buttonsTop + i * kButtonHeight, l.box.width, kButtonHeight));
    }
    return frames;
}

}  // namespace render

void AlertView::draw(DrawContext& context) const {
    // The layout is worked out afresh on each draw, so a changed text or child shows without any
    // stored positions to update. The box takes its height from here, not from the view's frame.
    const AlertLayout l = layoutAlert(*this);
    const Rect box{{0, 0}, l.box};
    context.fillRect(box, Color{248, 248, 248, 255}, 12);
    TextStyle text;
    text.alignment = TextAlignment::Center;
    text.maxLines = 0;
    text.fontSize = kTitleSize;
    text.bold = true;
    context.drawText(title_, l.title, text);
    text.fontSize = kMessageSize;
    text.bold = false;
    context.drawText(message_, l.message, text);
    const auto buttons = render::alertButtonFrames(*this);
    const double line = context.hairline();
    for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
        const bool row = buttons.size() == 2;
        const Rect button = buttons[static_cast<std::size_t>(i)];
        context.fillRect(Rect::make(button.minX(), button.minY(), button.width(), line), render::kSeparator);
        // In a shared row the second button also gets a line down its left edge, which parts it
        // from the first.
        if (row && i == 1)
            context.fillRect(Rect::make(button.minX(), button.minY(), line, button.height()),
                             render::kSeparator);
        TextStyle title;
        title.fontSize = 17;
        // The cancel button is told apart by weight alone; its colour is the same as the others'.
        title.bold = i == cancelButtonIndex();
        title.color = render::kTint;
        title.alignment = TextAlignment::Center;
        context.drawText(buttonTitleAtIndex(i), EdgeInsets{0, 8, 0, 8}.inset(button), title);
    }
}

}  // namespace platform
