#include "Platform/UI/TextView.h"

#include <algorithm>

#include "Platform/UI/TextMeasure.h"

namespace platform {

Size TextView::sizeThatFits(Size size) const {
    double width = size.width > 0 ? size.width : frame().width();
    double textWidth = std::max(1.0, width - 2 * kHorizontalPadding);
    Size text = TextMeasure::sizeOfText(text_, fontSize_, textWidth);
    return {width, text.height + 2 * kVerticalInset};
}

}  // namespace platform
