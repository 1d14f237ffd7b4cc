/*
 * Measures a block of text, finds the web links in it and hands a tapped one to the application.
 * The links are not stored: detectedLinks scans the text on each call, so an index given to
 * userTapLink refers to the text and detection setting at the moment of the tap.
 */
#include "Platform/UI/TextView.h"

#include <algorithm>

#include "Platform/UI/Application.h"
#include "Platform/UI/TextMeasure.h"
#include "Platform/UI/ViewClassBuilder.h"

namespace platform {

// The offered height is ignored. A width of 200 leaves 190 for the text after 5 at each side. The
// floor of 1 matters in very narrow views, as a text width of 0 or less would switch wrapping off
// and measure long lines whole.
Size TextView::sizeThatFits(Size size) const {
    double width = size.width > 0 ? size.width : frame().width();
    double textWidth = std::max(1.0, width - 2 * kHorizontalPadding);
    Size text = TextMeasure::sizeOfText(text_, fontSize_, textWidth);
    return {width, text.height + 2 * kVerticalInset};
}

std::vector<std::string> TextView::detectedLinks() const {
    std::vector<std::string> links;
    if (!detectsLinks_) return links;
    auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
    std::size_t i = 0;
    // Each round takes the earliest match of the three prefixes, which keeps the links in text
    // order.
    while (i < text_.size()) {
        std::size_t start = std::string::npos;
        for (const char* prefix : {"http://", "https://", "www."}) {
            std::size_t at = text_.find(prefix, i);
            // Only at the start of a word.
            while (at != std::string::npos && at > 0 && !isSpace(text_[at - 1]))
                at = text_.find(prefix, at + 1);
            // npos is the largest value of its type, so a prefix that was not found never wins.
            if (at < start) start = at;
        }
        if (start == std::string::npos) break;
        std::size_t end = start;
        while (end < text_.size() && !isSpace(text_[end])) ++end;
        std::string link = text_.substr(start, end - start);
        // A sentence's closing mark is not part of the address.
        while (!link.empty() && std::string_view(".,;:!?)").find(link.back()) != std::string_view::npos)
            link.pop_back();
        links.push_back(link);
        // Goes on after the whole word, trimmed marks included, so a prefix inside a link is not
        // listed again.
        i = end;
    }
    return links;
}

bool TextView::userTapLink(std::size_t index) {
    auto links = detectedLinks();
    if (index >= links.size()) return false;
    std::string url = links[index];
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    if (url.rfind("www.", 0) == 0) url = "http://" + url;
    return Application::sharedApplication().openURL(url);
}

std::string TextView::describeContent() const {
    std::string out = " " + quoteForDescription(text_);
    if (!scrollEnabled_) out += " (fixed)";
    if (detectsLinks_) out += " (links)";
    return out;
}

void TextView::registerInterfaceClass(ViewClassRegistry& registry) {
    ViewClassBuilder<TextView>("TextView", "View")
        .string("text", &TextView::setText)
        .positiveNumber("fontSize", &TextView::setFontSize)
        .boolean("editable", &TextView::setEditable)
        .boolean("scrollEnabled", &TextView::setScrollEnabled)
        .boolean("detectsLinks", &TextView::setDetectsLinks)
        .color("textColor", &TextView::setTextColor)
        .registerIn(registry);
}

}  // namespace platform
