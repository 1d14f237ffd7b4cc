#include "Platform/UI/Web/WebPdfPrinter.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Net/UrlConnection.h"

namespace platform {

namespace {

using PrintJson = DevToolsConnection::Json;

constexpr double kPointsPerInch = 72;
// The browser's bounds of the print scale.
constexpr double kLeastPrintScale = 0.1;
constexpr double kMostPrintScale = 2;
// What one IO.read asks for: large enough that a long page takes few turns.
constexpr int kStreamChunk = 1 << 20;

Error browserPrintError(const std::string& what) {
    return Error{UrlConnection::kErrorDomain, UrlConnection::kErrorUnknown, what};
}

Error fileWriteError(const std::string& what) {
    return Error{kPosixErrorDomain, errno, what + ": " + std::strerror(errno)};
}

// The stream's bytes into the open file, then the stream closed.
std::optional<Error> copyStream(DevToolsConnection& conn, const std::string& session,
                                const std::string& handle, std::FILE* file) {
    std::optional<Error> failure;
    for (;;) {
        auto chunk = conn.call("IO.read", {{"handle", handle}, {"size", kStreamChunk}}, session,
                               WebPdfPrinter::kAnswerLimit);
        if (!chunk.ok()) {
            failure = browserPrintError("the PDF stream failed: " + *chunk.error);
            break;
        }
        const auto data = chunk.result.value("data", std::string());
        if (chunk.result.value("base64Encoded", false)) {
            auto bytes = Base64::decode(data);
            if (!bytes) {
                failure = browserPrintError("the PDF stream was not base64");
                break;
            }
            if (!bytes->empty() && std::fwrite(bytes->data(), 1, bytes->size(), file) != bytes->size()) {
                failure = fileWriteError("the PDF was not written");
                break;
            }
        } else if (!data.empty() && std::fwrite(data.data(), 1, data.size(), file) != data.size()) {
            failure = fileWriteError("the PDF was not written");
            break;
        }
        if (chunk.result.value("eof", false)) break;
    }
    // The browser keeps a stream until it is closed, whatever became of it.
    conn.send("IO.close", {{"handle", handle}}, session);
    return failure;
}

// Makes the elements the page pins to its screen transparent (and keeps
// what their own style said, on the window, to put back): every element
// with a box whose position is fixed, in the document and in the shadow
// trees it opens. Their transitions are held off, so none fades them out
// while the page prints. Answers how many.
constexpr const char* kLeavePinnedOut = R"js((() => {
  const key = Symbol.for('lumora.print.pinned');
  if (window[key]) return window[key].length;
  const pinned = [];
  const visit = (root) => {
    for (const element of root.querySelectorAll('*')) {
      if (element.shadowRoot) visit(element.shadowRoot);
      if (getComputedStyle(element).position !== 'fixed' || !element.getClientRects().length) continue;
      const style = element.style;
      pinned.push([element, style.getPropertyValue('opacity'), style.getPropertyPriority('opacity'),
                   style.getPropertyValue('transition-property'),
                   style.getPropertyPriority('transition-property')]);
    }
  };
  visit(document);
  for (const [element] of pinned) {
    element.style.setProperty('transition-property', 'none', 'important');
    element.style.setProperty('opacity', '0', 'important');
  }
  window[key] = pinned;
  return pinned.length;
})())js";

// Puts back what kLeavePinnedOut changed: their opacity first, taken up
// while no transition applies, then their transitions, so that none plays.
constexpr const char* kPutPinnedBack = R"js((() => {
  const key = Symbol.for('lumora.print.pinned');
  const pinned = window[key] || [];
  delete window[key];
  const put = (element, name, value, priority) => {
    if (value) element.style.setProperty(name, value, priority);
    else element.style.removeProperty(name);
  };
  for (const [element, opacity, priority] of pinned) put(element, 'opacity', opacity, priority);
  for (const [element] of pinned) getComputedStyle(element).opacity;
  for (const [element, , , transition, priority] of pinned)
    put(element, 'transition-property', transition, priority);
  return pinned.length;
})())js";

// Leaves the elements the page pins to its screen alone to be drawn: the
// rest of the page is hidden (visibility, which the pinned ones, marked,
// take back as their own style had it) and the page's ground made
// transparent, by a sheet of the print's own added after the page's, which
// also holds transitions off, so none plays. One that the page puts beneath
// its flow (a z-index below 0: a backdrop picture) is hidden too: this
// print lies over the flow's, which it would cover. Answers how many.
constexpr const char* kLeavePinnedAlone = R"js((() => {
  const key = Symbol.for('lumora.print.alone');
  if (window[key]) return window[key].pinned.length;
  const mark = 'data-lumora-pinned';
  const pinned = [];
  const visit = (root) => {
    for (const element of root.querySelectorAll('*')) {
      if (element.shadowRoot) visit(element.shadowRoot);
      const computed = getComputedStyle(element);
      if (computed.position !== 'fixed' || !element.getClientRects().length) continue;
      const style = element.style;
      const behind = parseInt(computed.zIndex, 10) < 0;
      pinned.push([element, behind ? 'hidden' : computed.visibility === 'visible' ? 'visible' : '',
                   style.getPropertyValue('visibility'), style.getPropertyPriority('visibility')]);
    }
  };
  visit(document);
  const sheet = new CSSStyleSheet();
  sheet.replaceSync(`:not([${mark}], [${mark}] *) { visibility: hidden !important; }
    html, body { background: transparent !important; }
    * { transition-property: none !important; }`);
  for (const [element, shown] of pinned) {
    if (shown !== 'hidden') element.setAttribute(mark, '');
    if (shown) element.style.setProperty('visibility', shown, 'important');
  }
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
  window[key] = {pinned, sheet};
  return pinned.length;
})())js";

// Puts back what kLeavePinnedAlone changed: the page shown again while its
// transitions are still held, then the held transitions let go.
constexpr const char* kPutPageBack = R"js((() => {
  const key = Symbol.for('lumora.print.alone');
  const alone = window[key];
  if (!alone) return 0;
  delete window[key];
  alone.sheet.replaceSync('* { transition-property: none !important; }');
  for (const [element, , value, priority] of alone.pinned) {
    element.removeAttribute('data-lumora-pinned');
    if (value) element.style.setProperty('visibility', value, priority);
    else element.style.removeProperty('visibility');
  }
  document.documentElement.getBoundingClientRect();
  document.adoptedStyleSheets = document.adoptedStyleSheets.filter((sheet) => sheet !== alone.sheet);
  return alone.pinned.length;
})())js";

// A script's number; nothing when it threw or no answer came in time.
std::optional<int> evaluateCount(DevToolsConnection& conn, const std::string& session, const char* script) {
    const auto reply = conn.call("Runtime.evaluate", {{"expression", script}, {"returnByValue", true}},
                                 session, WebPdfPrinter::kAnswerLimit);
    if (!reply.ok() || reply.result.contains("exceptionDetails")) return std::nullopt;
    const auto value = reply.result.value("result", PrintJson::object()).value("value", PrintJson());
    if (!value.is_number_integer()) return std::nullopt;
    return value.get<int>();
}

}  // namespace

PrintJson WebPdfPrinter::printParameters(const PdfPaper& paper) {
    double scale = paper.scale;
    if (!(scale >= kLeastPrintScale)) scale = kLeastPrintScale;
    if (scale > kMostPrintScale) scale = kMostPrintScale;
    PrintJson params = {{"paperWidth", paper.width / kPointsPerInch},
                        {"paperHeight", paper.height / kPointsPerInch},
                        {"marginTop", 0},
                        {"marginLeft", 0},
                        {"marginRight", paper.marginRight / kPointsPerInch},
                        {"marginBottom", paper.marginBottom / kPointsPerInch},
                        {"scale", scale},
                        {"printBackground", true},
                        {"preferCSSPageSize", false},
                        {"displayHeaderFooter", false},
                        // No tag tree: it is for reading a page aloud, not for
                        // paper, and the browser spends a quarter of the print on
                        // its element per box (the file grows several times).
                        {"generateTaggedPDF", false},
                        {"transferMode", "ReturnAsStream"}};
    return params;
}

std::variant<int, Error> WebPdfPrinter::printToFileWithoutPinned(const PdfPaper& paper,
                                                                 const std::filesystem::path& path) const {
    if (!connection_ || sessionId_.empty() || !connection_->isAlive())
        return browserPrintError("no page to print");
    if (!(paper.width > 0) || !(paper.height > 0)) return browserPrintError("no paper to print on");
    auto& conn = *connection_;
    const auto left = evaluateCount(conn, sessionId_, kLeavePinnedOut);
    auto failure = printToFile(paper, path);
    // Whatever became of the print, and after a script that answered late
    // (the page's commands run in turn), the page shows them again.
    const auto putBack = evaluateCount(conn, sessionId_, kPutPinnedBack);
    if (left.value_or(0) > 0 && putBack != left)
        Log::warning(LogCategory::App,
                     "the elements a page pins to its screen may not show again after its print");
    if (failure) return *failure;
    return left.value_or(0);
}

std::variant<int, Error> WebPdfPrinter::printToFilePinnedAlone(const PdfPaper& paper,
                                                               const std::filesystem::path& path) const {
    if (!connection_ || sessionId_.empty() || !connection_->isAlive())
        return browserPrintError("no page to print");
    if (!(paper.width > 0) || !(paper.height > 0)) return browserPrintError("no paper to print on");
    auto& conn = *connection_;
    const auto alone = evaluateCount(conn, sessionId_, kLeavePinnedAlone);
    // Nor does the browser lay its white under the page.
    const PrintJson clear = {{"r", 0}, {"g", 0}, {"b", 0}, {"a", 0}};
    auto ground = conn.call("Emulation.setDefaultBackgroundColorOverride", {{"color", clear}}, sessionId_,
                            kAnswerLimit);
    std::optional<Error> failure;
    if (!ground.ok())
        failure = browserPrintError("the page's ground was not cleared: " + *ground.error);
    else
        failure = printToFile(paper, path);
    conn.send("Emulation.setDefaultBackgroundColorOverride", PrintJson::object(), sessionId_);
    const auto putBack = evaluateCount(conn, sessionId_, kPutPageBack);
    if (alone.value_or(0) > 0 && putBack != alone)
        Log::warning(LogCategory::App, "a page may not show whole again after its pinned elements' print");
    if (failure) return *failure;
    return alone.value_or(0);
}

std::optional<Error> WebPdfPrinter::printToFile(const PdfPaper& paper,
                                                const std::filesystem::path& path) const {
    if (!connection_ || sessionId_.empty() || !connection_->isAlive())
        return browserPrintError("no page to print");
    if (!(paper.width > 0) || !(paper.height > 0)) return browserPrintError("no paper to print on");
    auto& conn = *connection_;
    // The page prints as it is shown, not in its print styles.
    auto media = conn.call("Emulation.setEmulatedMedia", {{"media", "screen"}}, sessionId_, kAnswerLimit);
    if (!media.ok()) return browserPrintError("the page's media were not set: " + *media.error);
    auto printed = conn.call("Page.printToPDF", printParameters(paper), sessionId_, kAnswerLimit);
    conn.send("Emulation.setEmulatedMedia", {{"media", ""}}, sessionId_);
    if (!printed.ok()) return browserPrintError("the page was not printed: " + *printed.error);
    const auto handle = printed.result.value("stream", std::string());
    if (handle.empty()) return browserPrintError("the browser handed no PDF stream");

    // Beside the target, so that the rename cannot cross file systems.
    std::string temporary = path.string() + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        auto error = fileWriteError("no file for the PDF");
        conn.send("IO.close", {{"handle", handle}}, sessionId_);
        return error;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        auto error = fileWriteError("no file for the PDF");
        ::close(fd);
        ::unlink(temporary.c_str());
        conn.send("IO.close", {{"handle", handle}}, sessionId_);
        return error;
    }
    auto failure = copyStream(conn, sessionId_, handle, file);
    if (std::fclose(file) != 0 && !failure) failure = fileWriteError("the PDF was not written");
    if (!failure && std::rename(temporary.c_str(), path.c_str()) != 0)
        failure = fileWriteError("the PDF was not put in place");
    if (failure) ::unlink(temporary.c_str());
    return failure;
}

}  // namespace platform
