#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "App/Kit/Widgets/PdfPagesView.h"
#include "Platform/Foundation/Data.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Web/WebView.h"
#include "Platform/UI/Web/WebViewDelegate.h"

namespace lumora {

// What the previews of one stored file share (the shared files' preview and
// the preview of a file about to be printed): the file comes from outside,
// so the web view shows it alone, its scripts off and nothing but the file
// itself read; a PDF shows as its pages drawn (the browser shows none); a
// file that cannot be shown gives the screen's empty state. Only the first
// finished load counts: a page wider than the view (the phone's width, the
// tablet's pane) is then zoomed out to fit it, to half size at most (see
// WebView::zoomToFitWidth), without loading it again.
// Main thread.
class StoredFilePreview {
public:
    // How the file's bytes are to be read: a MIME type and the name of a
    // text encoding, both already checked as tokens (see typedBody).
    struct TypedBody {
        std::string mimeType;
        std::string charset;
    };
    // The MIME type and character set a caller names, as they may reach the
    // web view's Content-Type: a MIME type of the form type/subtype made of
    // token characters, the character set one token in lower case (dropped,
    // not the type, when it is not one). Nothing when the type is no valid
    // MIME type.
    static std::optional<TypedBody> typedBody(std::string_view mimeType, std::string_view charset);
    // How a stored file of that name is shown when no caller says: the
    // formats the browser shows itself (text as UTF-8, HTML, pictures);
    // nothing for any other, which gives the empty state.
    static std::optional<TypedBody> typedBodyForName(const std::string& name);
    // A file larger than this is not read into the preview: the empty
    // state shows.
    static constexpr std::uintmax_t kLargestShownFile = 32u << 20;

    // Whether the stored file is shown as a PDF: named one, or starting as
    // one.
    static bool isPdfFile(const std::filesystem::path& path, const std::string& name);

    enum class Outcome {
        Pages,    // a PDF's pages show: counts as the first finished load
        Loading,  // the web view is loading the file
        Empty,    // nothing can show: the empty state shows
    };

    // The screen's views: the web view (the delegate hears its loads) and
    // the empty state.
    void attach(std::shared_ptr<platform::WebView> webView, std::shared_ptr<platform::View> emptyView,
                std::weak_ptr<platform::WebViewDelegate> delegate);

    // Shows the file in the host view (a PDF's pages go under everything
    // else): no file, or one the browser cannot show (a JPEG or PNG that
    // does not decode whole among them), gives the empty state without
    // asking the browser. The loaded state starts anew.
    Outcome show(platform::View& host, const std::filesystem::path& file, const std::string& name,
                 const std::optional<TypedBody>& typed = std::nullopt);
    // A finished load: true for the first one, which hides the empty state
    // and zooms a page wider than the view out to its width; later ones
    // change nothing. A picture the browser could not decode, or about which
    // it can give no answer (no page), counts as a failed load: the empty
    // state shows (false); one about which it gives no answer in time shows
    // as the browser draws it.
    bool didFinish(platform::WebView& view);
    // A failed load before the first finished one shows the empty state
    // (true); after it nothing changes.
    bool didFail();
    void showEmptyState();
    // The views' place below the bars.
    void layout(platform::Rect below);

    bool isLoaded() const { return loaded_; }
    // The zoom the file shows at (1 but for a wide page; 0.5 at least).
    double contentScaleFactor() const { return contentScaleFactor_; }
    // How many times a page was zoomed out for its width.
    int wideFits() const { return wideFits_; }
    // The column of a PDF's pages, while one shows.
    const std::shared_ptr<PdfPagesView>& pdfPagesView() const { return pdfPagesView_; }

private:
    bool showPdfPages(platform::View& host, const std::filesystem::path& file);
    // Whether a picture's bytes decode whole, as far as the graphics layer
    // can tell (JPEG and PNG; true for the formats it does not read).
    static bool pictureDecodesWhole(const platform::Data& bytes);
    // Whether the picture the browser shows came out of its bytes: true as
    // well when the browser does not answer in time.
    static bool pictureDecoded(platform::WebView& view);

    std::shared_ptr<platform::WebView> webView_;
    std::shared_ptr<platform::View> emptyView_;
    std::shared_ptr<PdfPagesView> pdfPagesView_;
    bool loaded_ = false;
    // The file is given to the browser as a picture.
    bool showsPicture_ = false;
    double contentScaleFactor_ = 1;
    int wideFits_ = 0;
};

}  // namespace lumora
