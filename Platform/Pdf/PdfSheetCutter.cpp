#include "Platform/Pdf/PdfSheetCutter.h"

// qpdf 11 without its old PointerHolder: std::shared_ptr throughout.
#define POINTERHOLDER_TRANSITION 4
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <numeric>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "Platform/Pdf/PdfDocument.h"
#include "Platform/Pdf/PdfUpdate.h"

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
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
    return std::string(text, written.ptr);
}

// The strips of a tall page `height` points high.
int stripsOf(double height, const PdfSheetCutter::Sheets& sheets) {
    const double usable = height - sheets.slack - kRounding;
    if (!(usable > 0)) return 1;
    return static_cast<int>(std::ceil(usable / sheets.stripHeight));
}

// The strips that hold a page drawn `drawn` points down from its top.
int stripsHolding(double drawn, const PdfSheetCutter::Sheets& sheets) {
    const double usable = drawn - kRounding;
    if (!(usable > 0)) return 0;
    const double strips = std::ceil(usable / sheets.stripHeight);
    return strips < std::numeric_limits<int>::max() ? static_cast<int>(strips)
                                                    : std::numeric_limits<int>::max();
}

// The strips cut from tall pages `heights` points high: those the caller
// counted from the top (Sheets::strips), as far as the pages hold them;
// else every strip of the pages before the last and the last's down to
// where it is drawn (`lastDrawn`), one at least when it is the only page.
std::vector<int> stripsCut(const std::vector<double>& heights, double lastDrawn,
                           const PdfSheetCutter::Sheets& sheets) {
    std::vector<int> strips;
    for (const double height : heights) strips.push_back(stripsOf(height, sheets));
    if (strips.empty()) return strips;
    if (sheets.strips > 0) {
        int left = sheets.strips;
        for (auto& count : strips) {
            count = std::min(count, left);
            left -= count;
        }
        return strips;
    }
    // The print ends on the last tall page, where its drawing ends: the
    // strips below hold nothing of it. A print with nothing drawn still
    // makes a sheet.
    strips.back() = std::min(strips.back(), stripsHolding(lastDrawn, sheets));
    if (strips.size() == 1) strips.back() = std::max(strips.back(), 1);
    return strips;
}

// The whole strips of a tall page `height` points high, one at least: the
// slack a paper was given below them, or the browser's rounding, makes
// none.
int wholeStrips(double height, const PdfSheetCutter::Sheets& sheets) {
    const double strips = std::floor((height + kRounding) / sheets.stripHeight);
    return strips >= 1 && strips < std::numeric_limits<int>::max() ? static_cast<int>(strips) : 1;
}

// How far down the last page of `path` is drawn; all of it when poppler
// cannot tell.
double lastPageDrawn(const std::filesystem::path& path) {
    const auto document = PdfDocument::open(path);
    if (!document || document->pageCount() == 0) return std::numeric_limits<double>::infinity();
    return document->drawnHeight(document->pageCount() - 1);
}

// A dictionary's entries as text, but those named in `left`.
std::string entriesBut(QPDFObjectHandle dictionary, const std::set<std::string>& left) {
    std::string text;
    for (const auto& key : dictionary.getKeys()) {
        if (left.count(key)) continue;
        text += " " + QPDFObjectHandle::newName(key).unparse() + " " + dictionary.getKey(key).unparse();
    }
    return text;
}

// What a cut writes after the file, and the sheets it makes.
struct Appended {
    std::string text;
    int sheets = 0;
};

// The update that makes `path`'s tall pages into sheets; nothing when the
// file cannot take one as it is (it ends in a cross-reference stream, is
// encrypted, or was read only by repairing it), so that it is written again
// first.
std::optional<Appended> sheetsUpdate(const std::filesystem::path& path, const PdfSheetCutter::Sheets& sheets,
                                     double lastDrawn) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(path.c_str());
    // The pages as they are: what they inherit is read from the page tree
    // (qpdf's pushing it down to the pages makes objects the file has not).
    auto tallPages = QPDFPageDocumentHelper(pdf).getAllPages();
    if (tallPages.empty()) throw std::runtime_error("the browser's PDF has no page");
    auto trailer = pdf.getTrailer();
    auto size = trailer.getKey("/Size");
    if (pdf.isEncrypted() || pdf.anyWarnings() || !size.isInteger()) return std::nullopt;
    auto update = PdfUpdate::after(path, size.getIntValue());
    if (!update) return std::nullopt;

    std::vector<double> heights;
    for (auto page : tallPages) {
        const auto box = page.getMediaBox().getArrayAsRectangle();
        heights.push_back(box.ury - box.lly);
    }
    const auto strips = stripsCut(heights, lastDrawn, sheets);

    Appended made;
    const long long pagesId = update->reserve();
    // Every sheet ends the state its clip began with the same stream.
    const long long restoreId = update->reserve();
    update->stream(restoreId, "\nQ\n");
    std::string kids;
    for (std::size_t i = 0; i < tallPages.size(); ++i) {
        if (strips[i] == 0) continue;
        auto tall = tallPages[i].getObjectHandle();
        const auto box = tallPages[i].getMediaBox().getArrayAsRectangle();
        // The sheets of a tall page share its resources.
        std::string resources = "<< >>";
        if (auto given = tallPages[i].getAttribute("/Resources", false); given.isIndirect()) {
            resources = given.unparse();
        } else if (given.isDictionary()) {
            const long long id = update->reserve();
            update->object(id, 0, given.unparse());
            resources = PdfUpdate::reference(id, 0);
        }
        std::string contents;
        if (auto given = tall.getKey("/Contents"); given.isArray()) {
            for (auto part : given.getArrayAsVector()) contents += " " + part.unparse();
        } else if (!given.isNull()) {
            contents = " " + given.unparse();
        }
        // What a sheet keeps of its tall page beside its box, resources and
        // drawing: not the other boxes, the links (they point into the
        // whole page) or the tags (of a page that is not kept).
        std::string kept =
            entriesBut(tall, {"/Type", "/Parent", "/MediaBox", "/CropBox", "/BleedBox", "/TrimBox", "/ArtBox",
                              "/Annots", "/StructParents", "/Resources", "/Contents", "/Rotate"});
        if (auto rotate = tallPages[i].getAttribute("/Rotate", false); rotate.isInteger())
            kept += " /Rotate " + rotate.unparse();
        for (int k = 0; k < strips[i]; ++k, ++made.sheets) {
            // The strip's top edge in the page's own coordinates.
            const double top = box.ury - k * sheets.stripHeight;
            // Only the strip shows: what lies below it, or right of it,
            // belongs to the next sheet or to the blank edge.
            const long long clipId = update->reserve();
            update->stream(clipId, "q " + number(box.llx) + " " + number(top - sheets.stripHeight) + " " +
                                       number(sheets.stripWidth) + " " + number(sheets.stripHeight) +
                                       " re W n\n");
            const long long sheetId = update->reserve();
            update->object(sheetId, 0,
                           "<< /Type /Page /Parent " + PdfUpdate::reference(pagesId, 0) + " /MediaBox [" +
                               number(box.llx) + " " + number(top - sheets.height) + " " +
                               number(box.llx + sheets.width) + " " + number(top) + "] /Resources " +
                               resources + " /Contents [" + PdfUpdate::reference(clipId, 0) + contents + " " +
                               PdfUpdate::reference(restoreId, 0) + "]" + kept + " >>");
            kids += " " + PdfUpdate::reference(sheetId, 0);
        }
    }
    update->object(pagesId, 0,
                   "<< /Type /Pages /Kids [" + kids + " ] /Count " + std::to_string(made.sheets) + " >>");
    // The catalog leads to the sheets; a tag tree would describe the tall
    // pages, which are no longer among them.
    auto catalog = pdf.getRoot();
    update->object(catalog.getObjectID(), catalog.getGeneration(),
                   "<<" + entriesBut(catalog, {"/Pages", "/StructTreeRoot", "/MarkInfo"}) + " /Pages " +
                       PdfUpdate::reference(pagesId, 0) + " >>");
    made.text = update->finish(entriesBut(trailer, {"/Size", "/Prev", "/XRefStm"}));
    return made;
}

// `tall` written again as a file that an update can follow: one
// cross-reference table, no object streams, no encryption, its streams as
// they were.
void writeAgain(const std::filesystem::path& tall, const std::string& path) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(tall.c_str());
    QPDFWriter writer(pdf, path.c_str());
    writer.setObjectStreamMode(qpdf_o_disable);
    writer.setPreserveEncryption(false);
    writer.setStreamDataMode(qpdf_s_preserve);
    writer.write();
}

// The tall pages of `pdf`: their media boxes and the strip each begins
// with, counted down the pages.
struct TallPage {
    QPDFPageObjectHelper page;
    QPDFObjectHandle::Rectangle box;
    int firstStrip = 0;
    int strips = 0;
};

std::vector<TallPage> tallPagesOf(QPDF& pdf, const PdfSheetCutter::Sheets& sheets) {
    std::vector<TallPage> pages;
    int strip = 0;
    for (auto page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        const auto box = page.getMediaBox().getArrayAsRectangle();
        const int strips = wholeStrips(box.ury - box.lly, sheets);
        pages.push_back({page, box, strip, strips});
        strip = strip > std::numeric_limits<int>::max() - strips ? strip : strip + strips;
    }
    return pages;
}

}  // namespace

std::variant<int, Error> PdfSheetCutter::cut(const std::filesystem::path& tall,
                                             const std::filesystem::path& out, const Sheets& sheets) {
    if (!(sheets.stripHeight >= 1) || !(sheets.width > 0) || !(sheets.height >= sheets.stripHeight) ||
        !(sheets.stripWidth > 0))
        return cutError("no sheet to cut");
    const std::string temporaryName = out.string() + ".cut";
    try {
        // Drawn to the end when the caller counted the strips.
        const double lastDrawn =
            sheets.strips > 0 ? std::numeric_limits<double>::infinity() : lastPageDrawn(tall);
        // The browser's own file, the sheets written after it.
        auto update = sheetsUpdate(tall, sheets, lastDrawn);
        if (update) {
            std::filesystem::copy_file(tall, temporaryName,
                                       std::filesystem::copy_options::overwrite_existing);
        } else {
            writeAgain(tall, temporaryName);
            update = sheetsUpdate(temporaryName, sheets, lastDrawn);
            if (!update) throw std::runtime_error("the PDF was written again and still takes no update");
        }
        std::FILE* file = std::fopen(temporaryName.c_str(), "ab");
        if (!file) throw std::system_error(errno, std::generic_category(), "the sheets were not written");
        const bool written =
            std::fwrite(update->text.data(), 1, update->text.size(), file) == update->text.size();
        if (std::fclose(file) != 0 || !written)
            throw std::system_error(errno, std::generic_category(), "the sheets were not written");
        if (std::rename(temporaryName.c_str(), out.c_str()) != 0) {
            const Error error =
                cutError(std::string("the sheets were not put in place: ") + std::strerror(errno));
            ::unlink(temporaryName.c_str());
            return error;
        }
        return update->sheets;
    } catch (const std::exception& e) {
        ::unlink(temporaryName.c_str());
        return cutError(e.what());
    }
}

std::optional<Error> PdfSheetCutter::layOver(const std::filesystem::path& tall,
                                             const std::filesystem::path& over, const Sheets& sheets) {
    if (!(sheets.stripHeight >= 1)) return cutError("no strip to lay over");
    const std::string temporaryName = tall.string() + ".laid";
    try {
        QPDF base;
        base.setSuppressWarnings(true);
        base.processFile(tall.c_str());
        QPDF top;
        top.setSuppressWarnings(true);
        top.processFile(over.c_str());
        const auto basePages = tallPagesOf(base, sheets);
        auto topPages = tallPagesOf(top, sheets);
        if (basePages.empty() || topPages.empty()) throw std::runtime_error("a print has no page");
        // Each page of the print over, as a drawing of the base file's.
        std::vector<QPDFObjectHandle> drawings;
        for (auto& page : topPages)
            drawings.push_back(base.copyForeignObject(page.page.getFormXObjectForPage(false)));
        for (auto basePage : basePages) {
            std::string drawn;
            auto resources = basePage.page.getAttribute("/Resources", true);
            if (!resources.isDictionary()) {
                resources = QPDFObjectHandle::newDictionary();
                basePage.page.getObjectHandle().replaceKey("/Resources", resources);
            }
            if (!resources.getKey("/XObject").isDictionary())
                resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
            auto names = resources.getKey("/XObject");
            int suffix = 0;
            for (std::size_t j = 0; j < topPages.size(); ++j) {
                const auto& topPage = topPages[j];
                // Only a page over some of this one's strips.
                if (std::max(basePage.firstStrip, topPage.firstStrip) >=
                    std::min(basePage.firstStrip + basePage.strips, topPage.firstStrip + topPage.strips))
                    continue;
                const auto name = resources.getUniqueResourceName("/LumoraOver", suffix);
                names.replaceKey(name, drawings[j]);
                // Strip k's top on the page over to strip k's top here.
                const double dx = basePage.box.llx - topPage.box.llx;
                const double dy = basePage.box.ury - topPage.box.ury +
                                  (basePage.firstStrip - topPage.firstStrip) * sheets.stripHeight;
                // Only its strips: what lies below them belongs to none.
                const double height = topPage.strips * sheets.stripHeight;
                drawn += "q 1 0 0 1 " + number(dx) + " " + number(dy) + " cm " + number(topPage.box.llx) +
                         " " + number(topPage.box.ury - height) + " " +
                         number(topPage.box.urx - topPage.box.llx) + " " + number(height) + " re W n " +
                         name + " Do Q\n";
            }
            if (drawn.empty()) continue;
            // The page's own drawing ends in the state it began with.
            basePage.page.addPageContents(QPDFObjectHandle::newStream(&base, "q\n"), true);
            basePage.page.addPageContents(QPDFObjectHandle::newStream(&base, "\nQ\n" + drawn), false);
        }
        QPDFWriter writer(base, temporaryName.c_str());
        writer.setObjectStreamMode(qpdf_o_disable);
        writer.setPreserveEncryption(false);
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.write();
        if (std::rename(temporaryName.c_str(), tall.c_str()) != 0)
            throw std::system_error(errno, std::generic_category(), "the print was not put in place");
        return std::nullopt;
    } catch (const std::exception& e) {
        ::unlink(temporaryName.c_str());
        return Error{kPosixErrorDomain, EIO,
                     std::string("the prints were not laid over each other: ") + e.what()};
    }
}

std::variant<int, Error> PdfSheetCutter::stripsDrawn(const std::filesystem::path& tall,
                                                     const Sheets& sheets) {
    if (!(sheets.stripHeight >= 1)) return cutError("no strip to count");
    const auto document = PdfDocument::open(tall);
    if (!document || document->pageCount() == 0) return cutError("the print is no PDF to read");
    std::vector<double> heights;
    for (int i = 0; i < document->pageCount(); ++i) heights.push_back(document->pageSize(i).height);
    Sheets drawn = sheets;
    drawn.strips = 0;
    const auto strips = stripsCut(heights, document->drawnHeight(document->pageCount() - 1), drawn);
    return std::accumulate(strips.begin(), strips.end(), 0);
}

}  // namespace platform
