#include "Platform/UI/Web/WebPdfPrinter.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Foundation/Base64.h"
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
