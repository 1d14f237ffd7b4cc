#include "Platform/UI/TextMeasure.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Splits a word into pieces of at most `perLine` code points.
void breakWord(std::string_view word, std::size_t perLine, std::vector<std::string>& out) {
    std::string piece;
    std::size_t count = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (!isContinuation(word[i])) {
            if (count == perLine) {
                out.push_back(std::move(piece));
                piece.clear();
                count = 0;
            }
            ++count;
        }
        piece += word[i];
    }
    if (!piece.empty()) out.push_back(std::move(piece));
}

void wrapParagraph(std::string_view para, std::size_t perLine, std::vector<std::string>& out) {
    if (perLine == 0) {
        out.emplace_back(para);
        return;
    }
    std::string line;
    std::size_t lineCount = 0;
    std::size_t pos = 0;
    bool any = false;
    while (pos <= para.size()) {
        std::size_t sp = para.find(' ', pos);
        if (sp == std::string_view::npos) sp = para.size();
        std::string_view word = para.substr(pos, sp - pos);
        pos = sp + 1;
        if (word.empty()) continue;
        std::size_t n = TextMeasure::characterCount(word);
        if (lineCount > 0 && lineCount + 1 + n <= perLine) {
            line += ' ';
            line += word;
            lineCount += 1 + n;
            continue;
        }
        if (lineCount > 0) {
            out.push_back(std::move(line));
            line.clear();
            lineCount = 0;
        }
        any = true;
        if (n <= perLine) {
            line = std::string(word);
            lineCount = n;
        } else {
            std::vector<std::string> pieces;
            breakWord(word, perLine, pieces);
            for (std::size_t i = 0; i + 1 < pieces.size(); ++i) out.push_back(std::move(pieces[i]));
            line = std::move(pieces.back());
            lineCount = TextMeasure::characterCount(line);
        }
    }
    if (lineCount > 0 || !any) out.push_back(std::move(line));
}

}  // namespace

double TextMeasure::lineHeight(double fontSize) { return std::ceil(fontSize * 1.2); }

std::size_t TextMeasure::characterCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !isContinuation(c); }));
}

std::vector<std::string> TextMeasure::lines(std::string_view text, double fontSize, double maxWidth,
                                            std::size_t maxLines) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    std::size_t perLine = 0;
    if (maxWidth > 0 && std::isfinite(maxWidth) && fontSize > 0) {
        perLine = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(maxWidth / advance(fontSize))));
    }
    std::size_t start = 0;
    while (true) {
        std::size_t nl = text.find('\n', start);
        wrapParagraph(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start), perLine,
                      out);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    if (maxLines > 0 && out.size() > maxLines) out.resize(maxLines);
    return out;
}

Size TextMeasure::sizeOfText(std::string_view text, double fontSize, double maxWidth, std::size_t maxLines) {
    auto ls = lines(text, fontSize, maxWidth, maxLines);
    if (ls.empty()) return {};
    std::size_t widest = 0;
    for (const auto& l : ls) widest = std::max(widest, characterCount(l));
    return {static_cast<double>(widest) * advance(fontSize), static_cast<double>(ls.size()) * lineHeight(fontSize)};
}

}  // namespace platform
