#pragma once

#include <filesystem>
#include <optional>
#include <variant>

#include "Platform/Foundation/Error.h"

namespace platform {

// Cuts the tall pages of a PDF into sheets of one size, each showing the
// next strip of the page from its top: sheet k of a tall page shows exactly
// the points from k·strip to k·strip + strip below the page's top edge,
// drawn at the sheet's top-left and clipped there, so that what lies across
// a cut shows in part on both sheets and nothing lies on none. The last
// tall page gives sheets down to where it is drawn (PdfDocument::
// drawnHeight): the paper a print leaves below its page would give sheets
// of nothing but the page's ground. That holds for a print with nothing
// pinned to its paper's foot; where the caller measured the page's end on
// such a print (stripsDrawn) and laid a print with more over it (layOver),
// it says how many strips to keep (Sheets::strips). The drawing,
// its fonts and its text are kept as they are (no picture is made of them):
// every sheet refers to its tall page's content and clips it. The sheets
// are written after the tall file's own bytes, as an update of it
// (PdfUpdate: the sheets, their clips and a catalog that leads to them, and
// no tag tree, which would describe the tall pages); a file that cannot take
// an update as it is (ending in a cross-reference stream, encrypted, or read
// only by repairing it) is written again first.
//
// Any thread; the files are the caller's.
class PdfSheetCutter {
public:
    struct Sheets {
        // The media box of every sheet, points.
        double width = 0;
        double height = 0;
        // What each sheet shows of its tall page: the strip's height and
        // width from the page's top-left; the rest of the sheet is blank.
        double stripHeight = 0;
        double stripWidth = 0;
        // Points at the bottom of a tall page that belong to no strip (a
        // slack the paper was given against rounding): a tall page of
        // n·strip + slack points gives n sheets.
        double slack = 0;
        // How many strips in all the sheets show, from the first tall
        // page's top (as many as the tall pages hold at most); 0: down to
        // where the last tall page is drawn.
        int strips = 0;
    };

    // Writes the sheets cut from `tall` to `out` (whole or not at all):
    // their count, or why nothing was written (`tall` no readable PDF, a
    // failed write, sizes that hold nothing).
    static std::variant<int, Error> cut(const std::filesystem::path& tall, const std::filesystem::path& out,
                                        const Sheets& sheets);
    // Draws the print `over` over the print `tall`, strip for strip: strip
    // k of `over`, counted down its pages as the sheets count them, over
    // strip k of `tall`, and writes `tall` again with it, whole or not at
    // all; where `over` draws nothing, `tall` shows. Nothing, or why not
    // (either no readable PDF, a failed write).
    static std::optional<Error> layOver(const std::filesystem::path& tall, const std::filesystem::path& over,
                                        const Sheets& sheets);
    // How many strips of `tall` its drawing fills, as a cut without a
    // count of strips makes sheets of them; or why `tall` could not be
    // read.
    static std::variant<int, Error> stripsDrawn(const std::filesystem::path& tall, const Sheets& sheets);
};

}  // namespace platform
