#include "Platform/Pdf/PdfSheetCutter.h"

// qpdf 11 without its old PointerHolder: std::shared_ptr throughout.
#define POINTERHOLDER_TRANSITION 4
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>
#include <vector>

namespace platform {

namespace {

// A browser's paper comes out within a tenth of a point of what was asked:
// a page this much short of a whole strip still counts it whole.
constexpr double kRounding = 0.5;

Error cutError(const std::string& what) {
    return Error{kPosixErrorDomain, EIO, "the PDF was not cut into sheets: " + what};
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// The strips of a tall page `height` points high.
int stripsOf(double height, const PdfSheetCutter::Sheets& sheets) {
    const double usable = height - sheets.slack - kRounding;
    if (!(usable > 0)) return 1;
    return static_cast<int>(std::ceil(usable / sheets.stripHeight));
}

}  // namespace

std::variant<int, Error> PdfSheetCutter::cut(const std::filesystem::path& tall,
                                             const std::filesystem::path& out, const Sheets& sheets) {
    if (!(sheets.stripHeight >= 1) || !(sheets.width > 0) || !(sheets.height >= sheets.stripHeight) ||
        !(sheets.stripWidth > 0))
        return cutError("no sheet to cut");
    const std::string temporaryName = out.string() + ".cut";
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(tall.c_str());
        QPDFPageDocumentHelper document(pdf);
        // Every page then holds its own box and resources, so that a copy
        // of it stands alone.
        document.pushInheritedAttributesToPage();
        const auto tallPages = document.getAllPages();
        if (tallPages.empty()) return cutError("the browser's PDF has no page");

        std::vector<int> strips;
        int total = 0;
        for (auto page : tallPages) {
            const auto box = page.getMediaBox().getArrayAsRectangle();
            strips.push_back(stripsOf(box.ury - box.lly, sheets));
            total += strips.back();
        }
        // The last tall page is only as full as the page laid out: its
        // strips past the page's end are left out.
        int keep = total;
        if (sheets.expected > 0 && sheets.stripsPerTallPage > 0) {
            const int tallWanted =
                (sheets.expected + sheets.stripsPerTallPage - 1) / sheets.stripsPerTallPage;
            if (static_cast<int>(tallPages.size()) == tallWanted && total > sheets.expected)
                keep = sheets.expected;
        }

        int made = 0;
        for (std::size_t i = 0; i < tallPages.size() && made < keep; ++i) {
            auto page = tallPages[i];
            const auto box = page.getMediaBox().getArrayAsRectangle();
            for (int k = 0; k < strips[i] && made < keep; ++k, ++made) {
                // The strip's top edge in the page's own coordinates.
                const double top = box.ury - k * sheets.stripHeight;
                auto sheet = page.shallowCopyPage();
                auto dictionary = sheet.getObjectHandle();
                dictionary.replaceKey("/MediaBox",
                                      QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(
                                          box.llx, top - sheets.height, box.llx + sheets.width, top)));
                for (const char* key : {"/CropBox", "/BleedBox", "/TrimBox", "/ArtBox", "/Annots"})
                    dictionary.removeKey(key);
                // Only the strip shows: what lies below it, or right of it,
                // belongs to the next sheet or to the blank edge.
                const std::string clip = "q " + number(box.llx) + " " + number(top - sheets.stripHeight) +
                                         " " + number(sheets.stripWidth) + " " + number(sheets.stripHeight) +
                                         " re W n\n";
                sheet.addPageContents(QPDFObjectHandle::newStream(&pdf, clip), true);
                sheet.addPageContents(QPDFObjectHandle::newStream(&pdf, "\nQ\n"), false);
                document.addPage(sheet, false);
            }
        }
        for (auto& page : tallPages) document.removePage(page);

        QPDFWriter writer(pdf, temporaryName.c_str());
        writer.setStreamDataMode(qpdf_s_compress);
        writer.write();
        if (std::rename(temporaryName.c_str(), out.c_str()) != 0) {
            const Error error =
                cutError(std::string("the sheets were not put in place: ") + std::strerror(errno));
            ::unlink(temporaryName.c_str());
            return error;
        }
        return made;
    } catch (const std::exception& e) {
        ::unlink(temporaryName.c_str());
        return cutError(e.what());
    }
}

}  // namespace platform
