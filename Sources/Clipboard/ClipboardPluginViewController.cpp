#include "Sources/Clipboard/ClipboardPluginViewController.h"

#include <algorithm>
#include <string_view>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/Alerts.h"
#include "App/Kit/Screens/ShellServices.h"
#include "App/Kit/Widgets/StoredFilePreview.h"
#include "Platform/Foundation/AsciiText.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/Pasteboard.h"
#include "Services/Facade/KVLumoraService.h"
#include "Sources/Model/LMFileManager.h"

namespace lumora {

namespace {

bool startsWith(const platform::Data& bytes, std::string_view magic) {
    return bytes.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// What image bytes are, by their first bytes: the generic image type says
// nothing of the format, and the browser shows an image only under the type
// its bytes are (a PNG served as JPEG stays blank).
struct ImageKind {
    const char* fileName;
    const char* mimeType;
};

std::optional<ImageKind> imageKindOf(const platform::Data& bytes) {
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n")) return ImageKind{"image.png", "image/png"};
    if (startsWith(bytes, "\xFF\xD8\xFF")) return ImageKind{"image.jpg", "image/jpeg"};
    if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a"))
        return ImageKind{"image.gif", "image/gif"};
    if (startsWith(bytes, std::string_view("II*\0", 4)) || startsWith(bytes, std::string_view("MM\0*", 4)))
        return ImageKind{"image.tif", "image/tiff"};
    if (startsWith(bytes, "BM")) return ImageKind{"image.bmp", "image/bmp"};
    return std::nullopt;
}

}  // namespace

ClipboardPluginViewController::ClipboardPluginViewController(std::string interfaceName)
    : PluginViewController(interfaceName.empty() ? std::string(kInterfaceName) : std::move(interfaceName)) {}

ClipboardPluginViewController::~ClipboardPluginViewController() {
    if (cleanupTimer_) cleanupTimer_->invalidate();
    // A screen that goes while its page is rendered (home from a job
    // notification) hears nothing of the rendering: its wait box goes with
    // it rather than stay up with nobody to close it.
    if (activityView_) activityView_->close();
}

void ClipboardPluginViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("webView", &webView_);
    bindings.bindOutlet("emptyView", &emptyView_);
    bindings.bindOutlet("emptyClipboardLabel", &emptyClipboardLabel_);
    bindings.bindOutlet("noContentLabel", &noContentLabel_);
}

void ClipboardPluginViewController::viewDidLoad() {
    PluginViewController::viewDidLoad();
    emptyClipboardLabel_->setText(platform::localizedString("Empty clipboard"));
    noContentLabel_->setText(platform::localizedString(AppAdditions::isTablet() ? "hint114" : "hint55"));
    auto weak = weakSelf<ClipboardPluginViewController>();
    AppAdditions::setBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->back();
    });
    setTitle(platform::localizedString("Clipboard"));
    // Nothing shows until the pasteboard has been read.
    emptyView_->setHidden(true);
    currentCleanupWait_ = platform::Runtime::now();
    initClipboard();
}

void ClipboardPluginViewController::viewWillAppear(bool animated) {
    PluginViewController::viewWillAppear(animated);
    // The empty view lies above the preview, so it stays readable.
    if (pdfView_ && !pdfView_->isHidden()) return;
    webView_->setHidden(false);
}

void ClipboardPluginViewController::viewWillLayoutSubviews() {
    PluginViewController::viewWillLayoutSubviews();
    // The preview starts below the bars over the screen, so that the top of
    // what was copied is not hidden under them.
    const auto bounds = view()->bounds();
    const double top = topLayoutGuideLength();
    const auto below = platform::Rect::make(0, top, bounds.width(), std::max(0.0, bounds.height() - top));
    webView_->setFrame(below);
    emptyView_->setFrame(below);
    if (pdfView_) pdfView_->setFrame(below);
}

void ClipboardPluginViewController::back() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void ClipboardPluginViewController::initClipboard() {
    waitForCleanup();
}

// A running clean-up removes files no job refers to, the one about to be
// written among them: the reading waits for its end, at most kMaxCleanupWait,
// on the clock's timers so that the main thread stays free.
void ClipboardPluginViewController::waitForCleanup() {
    auto shell = shellServices();
    const bool running = shell && shell->service().isCleanUpRunning();
    const bool waitedEnough = platform::Runtime::now() - *currentCleanupWait_ > kMaxCleanupWait;
    if (!running || waitedEnough) {
        if (cleanupTimer_) cleanupTimer_->invalidate();
        cleanupTimer_.reset();
        readPasteboard();
        return;
    }
    if (cleanupTimer_) return;
    auto weak = weakSelf<ClipboardPluginViewController>();
    cleanupTimer_ = platform::Timer::scheduledTimer(kCleanupPoll, true, [weak] {
        if (auto self = weak.lock()) self->waitForCleanup();
    });
}

void ClipboardPluginViewController::readPasteboard() {
    auto& pasteboard = platform::Pasteboard::generalPasteboard();
    bool stopped = false;
    for (const auto& type : pasteboard.pasteboardTypes()) {
        const auto bytes = pasteboard.dataForPasteboardType(type);
        if (!bytes) continue;
        if (type == platform::kPasteboardTypeWebArchive) {
            if (!takeWebArchive(*bytes)) {
                stopped = true;
                break;
            }
        } else if (type == platform::kUTTypeUTF8PlainText || type == platform::kUTTypeText) {
            if (!validContent_) takeText(*bytes);
        } else if (type == platform::kUTTypeGIF || type == platform::kUTTypeJPEG ||
                   type == platform::kUTTypePNG || type == platform::kUTTypeJPEG2000 ||
                   type == platform::kUTTypeImage) {
            takeImage(type, *bytes);
        } else if (type == platform::kUTTypePDF) {
            takePdf(*bytes);
        }
    }
    if (stopped) {
        // A copied page that is no dictionary leaves nothing to trust of
        // this reading: nothing is offered.
        pContent_.reset();
        validContent_ = false;
        needsRendering_ = false;
    }
    hasRead_ = true;
    showOutcome();
}

bool ClipboardPluginViewController::takeWebArchive(const platform::Data& bytes) {
    const auto archive = platform::readWebArchive(bytes);
    if (!archive.isDictionary) return false;
    platform::WebResource main;
    if (archive.mainResource) main = *archive.mainResource;
    // The archive's own type and encoding reach the browser only as valid
    // tokens (a line break would end the header and start one of the
    // archive's choosing); a page of no showable type is nothing to print.
    const auto typed = StoredFilePreview::typedBody(main.mimeType.empty() ? "text/html" : main.mimeType,
                                                    main.textEncodingName);
    if (!typed) {
        platform::Log::warning(platform::LogCategory::App, "a copied web page of no valid type was left out");
        return true;
    }
    // A page that is no UTF-8 shows blank, as its text decodes to nothing.
    platform::Data html;
    if (platform::isValidUtf8(main.data)) html = main.data;
    previewWeb(html, typed->mimeType, typed->charset);
    renderPDF_ = std::make_shared<RenderPDF>();
    renderPDF_->setDelegate(selfAs<RenderPDFDelegate>());
    renderPDF_->setInternalWebView(webView_);
    needsRendering_ = true;
    validContent_ = true;
    return true;
}

bool ClipboardPluginViewController::takeText(const platform::Data& bytes) {
    // Text that is no UTF-8 is no content: nothing written, nothing offered.
    if (!platform::isValidUtf8(bytes)) return false;
    const auto file = LMFileManager::writeDataToFilename(bytes, "clipboard.txt");
    if (!file) return false;
    pContent_ = PrintableContent::contentWithDataAndTypeOfTypeFileNameUrlShouldRender(
        std::nullopt, PrintableContentType::PlainText, "clipboard.txt", *file, false);
    // Shown from memory: the browser says nothing of a file it loads by
    // its address.
    previewWeb(bytes, "text/plain", "utf-8");
    validContent_ = true;
    return true;
}

bool ClipboardPluginViewController::takeImage(const std::string& type, const platform::Data& bytes) {
    const auto kind = imageKindOf(bytes);
    std::string name;
    if (type == platform::kUTTypeGIF)
        name = "image.gif";
    else if (type == platform::kUTTypeJPEG)
        name = "image.jpg";
    else if (type == platform::kUTTypePNG)
        name = "image.png";
    else if (type == platform::kUTTypeJPEG2000)
        name = "image.jp2";
    else
        name = kind ? kind->fileName : "image";
    const auto file = LMFileManager::writeDataToFilename(bytes, name);
    if (!file) return false;
    pContent_ = PrintableContent::contentWithDataAndTypeOfTypeFileNameUrlShouldRender(
        std::nullopt, PrintableContentType::Image, name, *file, false);
    previewWeb(bytes, kind ? kind->mimeType : pContent_->getMimeType().value_or("image/jpeg"), "");
    validContent_ = true;
    return true;
}

bool ClipboardPluginViewController::takePdf(const platform::Data& bytes) {
    const auto file = LMFileManager::writeDataToFilename(bytes, "clipboard.pdf");
    if (!file) return false;
    pContent_ = PrintableContent::contentWithDataAndTypeOfTypeFileNameUrlShouldRender(
        std::nullopt, PrintableContentType::PDF, "clipboard.pdf", *file, false);
    previewPdf(*file);
    validContent_ = true;
    return true;
}

void ClipboardPluginViewController::previewWeb(const platform::Data& bytes, const std::string& mimeType,
                                               const std::string& encoding) {
    if (pdfView_) pdfView_->setHidden(true);
    webView_->setScalesPageToFit(true);
    webView_->loadData(bytes, mimeType, encoding, "");
}

// The browser shows no PDF: its pages are drawn over the web view.
void ClipboardPluginViewController::previewPdf(const std::filesystem::path& file) {
    if (!pdfView_) {
        pdfView_ = std::make_shared<PdfPagesView>(webView_->frame());
        pdfView_->setAutoresizingMask(webView_->autoresizingMask());
        // Above the web view, below the empty view.
        const auto& siblings = view()->subviews();
        const auto at = std::find(siblings.begin(), siblings.end(), webView_);
        view()->insertSubviewAtIndex(pdfView_, at == siblings.end()
                                                   ? siblings.size()
                                                   : static_cast<std::size_t>(at - siblings.begin()) + 1);
    }
    pdfView_->setFrame(webView_->frame());
    pdfView_->setHidden(false);
    pdfView_->showFile(file);
}

void ClipboardPluginViewController::showOutcome() {
    if (validContent_) {
        webView_->setScalesPageToFit(true);
        emptyView_->setHidden(true);
        webView_->setHidden(false);
        auto weak = weakSelf<ClipboardPluginViewController>();
        navigationItem().rightBarButtonItem = InterfaceHelper::barButtonBlueWithTextAndActionForTarget(
            platform::localizedString("Next"), [weak](auto&) {
                if (auto self = weak.lock()) self->selectPrinter();
            });
    } else {
        if (pdfView_) pdfView_->setHidden(true);
        emptyView_->setHidden(false);
        webView_->setHidden(true);
        navigationItem().rightBarButtonItem = nullptr;
    }
}

void ClipboardPluginViewController::selectPrinter() {
    if (!validContent_) {
        showInformationAlert(platform::localizedString("hint12"), platform::localizedString("hint13"), {},
                             selfAs<platform::ViewController>());
        return;
    }
    if (needsRendering_) {
        startRendering();
        return;
    }
    if (pContent_) AppAdditions::printContentSource(*this, pContent_, kContentSource);
}

void ClipboardPluginViewController::startRendering() {
    // A run already going, or a page of no height: Next does nothing.
    if (!renderPDF_ || !renderPDF_->renderPDFStart()) return;
    activityView_ = std::make_shared<CustomActivityView>(platform::localizedString("hint14"),
                                                         platform::localizedString("notification5"));
    // The screen's own box: covered with the screen, back with it while
    // the page is still rendered.
    activityView_->showFor(selfAs<platform::ViewController>());
}

void ClipboardPluginViewController::renderFinished(const std::string& path) {
    if (activityView_) activityView_->close();
    pContent_ = PrintableContent::contentWithDataAndTypeOfTypeFileNameUrlShouldRender(
        std::nullopt, PrintableContentType::PDF, "clipboard.pdf", std::filesystem::path(path), false);
    AppAdditions::printContentSource(*this, pContent_, kContentSource);
}

void ClipboardPluginViewController::endWorkOfGoneScreen() {
    // A renderer that goes hears nothing of its run, whose folder goes too.
    if (renderPDF_ && renderPDF_->isRunning()) renderPDF_.reset();
    if (activityView_) activityView_->close();
}

void ClipboardPluginViewController::renderFailed() {
    if (activityView_) activityView_->close();
    webView_->setHidden(false);
}

}  // namespace lumora
