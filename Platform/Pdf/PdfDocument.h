#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Image.h"

namespace platform {

// A PDF file read back: its pages' sizes, their words with where they stand,
// and each page drawn as a picture. PDFs come from outside (shared files,
// the clipboard, cloud storage), so every read answers nothing rather than
// failing loudly, and a page is drawn only within Image's pixel cap.
//
// Threads: one document is used by one thread at a time; separate documents
// may be read on separate threads.
class PdfDocument {
public:
    struct Size {
        double width = 0;   // points
        double height = 0;  // points
    };
    // A word of a page: its text and its box in points from the page's
    // top-left corner.
    struct Word {
        std::string text;
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
    };

    // Nothing when the file or bytes are no readable, unlocked PDF.
    static std::unique_ptr<PdfDocument> open(const std::filesystem::path& file);
    static std::unique_ptr<PdfDocument> openData(const Data& bytes);
    // The page count of a PDF file; nothing when it is not one.
    static std::optional<int> pageCountOfFile(const std::filesystem::path& file);

    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    int pageCount() const;
    // The media box of page `index` (from 0); zero for a page that is not there.
    Size pageSize(int index) const;
    std::vector<Word> words(int index) const;
    // Page `index` drawn on white at `scale` pixels a point (the image keeps
    // that scale). Nothing for a missing page or one past Image's pixel cap.
    std::shared_ptr<Image> renderPage(int index, double scale) const;
    // How far down from its top page `index` is drawn, in points (whole
    // ones: it is drawn at one pixel a point): the bottom of its lowest row
    // that is not as its bottom row is. A print leaves its paper below the
    // page as the page's ground (white, a colour, whatever repeats down the
    // paper); 0 for a page all alike down to that row, or no page. What a
    // print draws at its paper's foot (an element a web page pins to its
    // screen's bottom) is drawing too: the page's end is then not found.
    double drawnHeight(int index) const;

private:
    struct Impl;
    explicit PdfDocument(std::unique_ptr<Impl> impl);
    static std::unique_ptr<PdfDocument> finishOpening(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
