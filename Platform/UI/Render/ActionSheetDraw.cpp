// A phone's action sheet as the platform shows it: a rounded panel with the
// grey title and a row per button below hairlines, and the cancel button
// set apart in a panel of its own below it.
#include <algorithm>

#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Render/DrawContext.h"
#include "Platform/UI/Render/RenderParts.h"
#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/TextMeasure.h"
#include "Platform/UI/Window.h"

namespace platform {

namespace {

constexpr double kSheetRowHeight = 44;
constexpr double kSheetTitleInsetX = 16;
constexpr double kSheetTitleInsetY = 14;
constexpr double kSheetPanelGap = 8;
constexpr double kSheetCornerRadius = 4;
constexpr Color kSheetPanel{248, 248, 248, 255};

}  // namespace

namespace render {

// Stacks everything from the top with one running y, in the sheet's own coordinates. Drawing and
// the on-screen button frames both use it, so they agree. With a title 16 high the rows start at
// 16 + 28 = 44; two ordinary buttons stand at 44 and 88, the panel is 132 high, the cancel panel
// starts at 140 and the total height is 184.
ActionSheetLayout actionSheetLayout(const ActionSheet& sheet, double width, bool showsCancel) {
    ActionSheetLayout l;
    const int n = sheet.numberOfButtons();
    // One slot per button index, so a cancel button that is not shown leaves its slot untouched
    // instead of shifting the others. The max keeps a negative count from turning into a huge
    // size.
    l.buttons.resize(static_cast<std::size_t>(std::max(0, n)));
    double y = 0;
    if (!sheet.title().empty()) {
        // Stays at least 1, so a very narrow sheet still gives a positive width to wrap the title
        // in.
        const double textWidth = std::max(1.0, width - 2 * kSheetTitleInsetX);
        const double h = TextMeasure::sizeOfText(sheet.title(), kActionSheetTitleSize, textWidth).height;
        l.title = Rect::make(kSheetTitleInsetX, kSheetTitleInsetY, textWidth, h);
        y = h + 2 * kSheetTitleInsetY;
    }
    for (int i = 0; i < n; ++i) {
        // The cancel button may have any index; it is placed after the loop, below the others.
        if (i == sheet.cancelButtonIndex()) continue;
        l.buttons[static_cast<std::size_t>(i)] = Rect::make(0, y, width, kSheetRowHeight);
        y += kSheetRowHeight;
    }
    l.panel = Rect::make(0, 0, width, y);
    if (showsCancel && sheet.cancelButtonIndex() >= 0) {
        // The gap parts two panels, so a sheet with nothing but a cancel button starts at 0.
        if (y > 0) y += kSheetPanelGap;
        l.cancelPanel = Rect::make(0, y, width, kSheetRowHeight);
        l.buttons[static_cast<std::size_t>(sheet.cancelButtonIndex())] = l.cancelPanel;
        y += kSheetRowHeight;
    }
    l.height = y;
    return l;
}

}  // namespace render

void ActionSheet::draw(DrawContext& context) const {
    const render::ActionSheetLayout l = render::actionSheetLayout(*this, frame().width());
    if (l.panel.height() > 0) context.fillRect(l.panel, kSheetPanel, kSheetCornerRadius);
    if (l.cancelPanel.height() > 0) context.fillRect(l.cancelPanel, kSheetPanel, kSheetCornerRadius);
    TextStyle title;
    title.fontSize = render::kActionSheetTitleSize;
    title.color = render::kActionSheetTitle;
    title.alignment = TextAlignment::Center;
    title.maxLines = 0;
    context.drawText(title_, l.title, title);
    const double line = context.hairline();
    for (int i = 0; i < numberOfButtons(); ++i) {
        const Rect row = l.buttons[static_cast<std::size_t>(i)];
        // A slot without height belongs to a button that was not laid out.
        if (row.height() <= 0) continue;
        // A hairline parts a row from what stands above it in its panel.
        if (row.minY() > 0 && i != cancelButtonIndex())
            context.fillRect(Rect::make(row.minX(), row.minY(), row.width(), line), render::kSeparator);
        TextStyle style;
        style.fontSize = render::kActionSheetButtonSize;
        style.bold = i == cancelButtonIndex();
        style.color = i == destructiveButtonIndex() ? render::kDestructive : render::kTint;
        style.alignment = TextAlignment::Center;
        context.drawText(buttonTitleAtIndex(i), EdgeInsets{0, 8, 0, 8}.inset(row), style);
    }
}

// Answers the frames in button index order, in screen coordinates. The list is empty when there is
// no front sheet, when it stands in a popover or when it has no superview.
std::vector<Rect> actionSheetButtonFramesOnScreen(Application& app) {
    std::vector<Rect> frames;
    auto sheet = ActionSheet::frontSheet();
    if (!sheet || sheet->isInPopover() || !sheet->superview()) return frames;
    // Pending layout has to run first, since the origins and the width below are read from frames
    // it may change.
    if (auto window = app.keyWindow()) window->layoutIfNeeded();
    Point origin{0, 0};
    for (const View* v = sheet.get(); v; v = v->superview()) {
        // The window itself stands at the screen's origin.
        if (!v->superview()) break;
        // Each step adds a view's offset within its parent, from the sheet outwards.
        origin.x += v->frame().minX();
        origin.y += v->frame().minY();
    }
    for (Rect frame : render::actionSheetLayout(*sheet, sheet->frame().width()).buttons)
        frames.push_back(frame.offsetBy(origin.x, origin.y));
    return frames;
}

}  // namespace platform
