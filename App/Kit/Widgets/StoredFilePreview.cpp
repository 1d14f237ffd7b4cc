#include "App/Kit/Widgets/StoredFilePreview.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "Platform/Foundation/AsciiText.h"
#include "Platform/Graphics/ImageDecoding.h"
#include "Platform/Graphics/JpegDecoding.h"
#include "Platform/Graphics/PngDecoding.h"
#include "Sources/Model/LMFileManager.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {

using platform::Rect;

namespace {

// The token characters of HTTP (RFC 9110): anything else could end the
// Content-Type's value or start a parameter of the caller's choosing.
bool isTokenCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
    // Longer than any registered name: a type is no place for a body.
    constexpr std::size_t kMaxToken = 127;
    return !text.empty() && text.size() <= kMaxToken &&
           std::all_of(text.begin(), text.end(), isTokenCharacter);
}

}  // namespace

std::optional<StoredFilePreview::TypedBody> StoredFilePreview::typedBody(std::string_view mimeType,
                                                                         std::string_view charset) {
    const auto slash = mimeType.find('/');
    if (slash == std::string_view::npos || !isToken(mimeType.substr(0, slash)) ||
        !isToken(mimeType.substr(slash + 1)))
        return std::nullopt;
    TypedBody typed;
    typed.mimeType = platform::asciiLowercased(std::string(mimeType));
    if (isToken(charset)) typed.charset = platform::asciiLowercased(std::string(charset));
    return typed;
}

bool StoredFilePreview::isPdfFile(const std::filesystem::path& path, const std::string& name) {
    if (PrintableContent::typeForFilename(name) == PrintableContentType::PDF) return true;
    std::ifstream in(path, std::ios::binary);
    std::array<char, 5> head{};
    in.read(head.data(), head.size());
    return in.gcount() == static_cast<std::streamsize>(head.size()) &&
           std::string(head.data(), head.size()) == "%PDF-";
}

void StoredFilePreview::attach(std::shared_ptr<platform::WebView> webView,
                               std::shared_ptr<platform::View> emptyView,
                               std::weak_ptr<platform::WebViewDelegate> delegate) {
    webView_ = std::move(webView);
    emptyView_ = std::move(emptyView);
    webView_->setScalesPageToFit(true);
    // The file comes from outside: its scripts do not run and it reaches
    // nothing but itself.
    webView_->setShowsFileAlone(true);
    webView_->setDelegate(std::move(delegate));
    emptyView_->setHidden(true);
}

StoredFilePreview::Outcome StoredFilePreview::show(platform::View& host, const std::filesystem::path& file,
                                                   const std::string& name,
                                                   const std::optional<TypedBody>& typed) {
    // Whatever showed before (nothing yet, or a file that failed) gives way.
    loaded_ = false;
    showsPicture_ = false;
    contentScaleFactor_ = 1;
    emptyView_->setHidden(true);
    webView_->setHidden(false);
    if (pdfPagesView_) {
        pdfPagesView_->removeFromSuperview();
        pdfPagesView_.reset();
    }
    if (file.empty()) {
        showEmptyState();
        return Outcome::Empty;
    }
    if (isPdfFile(file, name) || (typed && typed->mimeType == "application/pdf")) {
        if (showPdfPages(host, file)) return Outcome::Pages;
        showEmptyState();
        return Outcome::Empty;
    }
    webView_->setScalesPageToFit(true);
    // The bytes themselves, read as the caller says they are written (a
    // mail body in ISO-8859-1 shows its letters right) or as the file's
    // name says. Served from memory at the web view's own blank address:
    // the browser says nothing of a file it loads by its address (and would
    // follow it to other files), and a page shown alone reaches nothing else
    // whatever its base. What the browser cannot show is not given to it.
    const auto body = typed ? typed : typedBodyForName(name);
    if (!body) {
        showEmptyState();
        return Outcome::Empty;
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    auto bytes =
        error || size > kLargestShownFile ? std::nullopt : LMFileManager::readDataFromSecureStorage(file);
    if (!bytes) {
        showEmptyState();
        return Outcome::Empty;
    }
    showsPicture_ = body->mimeType.starts_with("image/");
    if (showsPicture_ && !pictureDecodesWhole(*bytes)) {
        showEmptyState();
        return Outcome::Empty;
    }
    webView_->loadData(*bytes, body->mimeType, body->charset, "");
    return Outcome::Loading;
}

std::optional<StoredFilePreview::TypedBody> StoredFilePreview::typedBodyForName(const std::string& name) {
    struct Entry {
        const char* extension;
        const char* mimeType;
    };
    // Formats the browser shows itself; a text file is taken as UTF-8.
    static const Entry kShown[] = {
        {".txt", "text/plain"}, {".text", "text/plain"}, {".html", "text/html"},  {".htm", "text/html"},
        {".png", "image/png"},  {".jpg", "image/jpeg"},  {".jpeg", "image/jpeg"}, {".gif", "image/gif"},
        {".bmp", "image/bmp"},  {".webp", "image/webp"},
    };
    const auto extension = platform::asciiLowercased(std::filesystem::path(name).extension().string());
    for (const auto& e : kShown) {
        if (extension == e.extension)
            return TypedBody{e.mimeType, std::string_view(e.mimeType).substr(0, 5) == "text/" ? "utf-8" : ""};
    }
    return std::nullopt;
}

bool StoredFilePreview::showPdfPages(platform::View& host, const std::filesystem::path& file) {
    auto pages = std::make_shared<PdfPagesView>(webView_->frame());
    if (!pages->showFile(file)) return false;
    webView_->setHidden(true);
    if (pdfPagesView_) pdfPagesView_->removeFromSuperview();
    pdfPagesView_ = std::move(pages);
    pdfPagesView_->setAutoresizingMask(webView_->autoresizingMask());
    host.insertSubviewAtIndex(pdfPagesView_, 0);
    // The pages are there: the file counts as shown.
    loaded_ = true;
    emptyView_->setHidden(true);
    return true;
}

void StoredFilePreview::showEmptyState() {
    emptyView_->setHidden(false);
    webView_->setHidden(true);
    if (pdfPagesView_) pdfPagesView_->setHidden(true);
}

void StoredFilePreview::layout(Rect below) {
    if (!webView_) return;
    webView_->setFrame(below);
    if (pdfPagesView_) {
        pdfPagesView_->setFrame(below);
        pdfPagesView_->layoutSubviews();
    }
}

bool StoredFilePreview::didFinish(platform::WebView& view) {
    // Only the first finish of the file counts.
    if (loaded_) return false;
    // A damaged picture still finishes loading, as the browser's own page
    // with a broken-image mark on black: that shows nothing of the file.
    if (showsPicture_ && !pictureDecoded(view)) {
        showEmptyState();
        return false;
    }
    loaded_ = true;
    emptyView_->setHidden(true);
    // A page made wider than the view (a long line kept whole, a wide
    // table) is zoomed out where it is, not loaded again: whole across when
    // it is up to twice the view's width, else at half size, which is still
    // read, and dragged sideways to its end.
    // The page's own width: laid out as on a phone, the browser shows a
    // wide page shrunk to fit, to a quarter of its size, too small to read.
    const auto width = static_cast<long long>(view.pageSize().value_or(platform::Size{}).width);
    if (width > static_cast<long long>(view.bounds().width())) {
        view.zoomToFitWidth(static_cast<double>(width));
        contentScaleFactor_ = view.pageZoom();
        ++wideFits_;
    }
    return true;
}

bool StoredFilePreview::pictureDecodesWhole(const platform::Data& bytes) {
    // The browser gives a picture whose data breaks off or is corrupt its
    // size from the header and draws what it could read (the top of a
    // photo over grey, or nothing): it is not the file. A JPEG or PNG is
    // decoded whole here, a JPEG at an eighth of its size, which reads all
    // its data for little work; the browser's own answer decides the other
    // formats.
    if (platform::isJpegData(bytes)) return platform::jpegDecodesWhole(bytes);
    if (platform::isPngData(bytes)) return platform::decodeImage(bytes) != nullptr;
    return true;
}

bool StoredFilePreview::pictureDecoded(platform::WebView& view) {
    // The browser's page for a picture holds it as its one image; the page's
    // own scripts are off, the view's question still runs. A browser that
    // gives no answer in time tells nothing against the picture: the page
    // shows. Any other lack of an answer (no page at all) shows nothing of
    // the file.
    const auto answer = view.evaluateScript(
        "(function(){var i=document.images[0];return i&&i.complete&&i.naturalWidth>0?'yes':'no';})()");
    return answer.timedOut || answer.value == "yes";
}

bool StoredFilePreview::didFail() {
    if (loaded_) return false;
    showEmptyState();
    return true;
}

}  // namespace lumora
