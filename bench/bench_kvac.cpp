// The access-control screens' own work: a camera frame read for its QR
// code by the capture stand-in against ZXing alone, and the held-files list
// (parse, sort, table) against the parse alone.
#include <benchmark/benchmark.h>

// Texts as UTF-8, as the application reads them.
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif
#include <ZXing/BarcodeFormat.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "App/Kit/AppAdditions.h"
#include "Destinations/AccessControl/KVACFileTableViewController.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/Graphics/QrCodes.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/CaptureSession.h"
#include "Platform/UI/TableView.h"
#include "Services/Parsers/KVACParser.h"
#include "bench/ScreenBench.h"
#include "bench/Steady.h"

namespace {

constexpr const char* kPrinterCode = "192.168.20.41";

// A 1280 x 720 camera frame: grey, with a 360-pixel QR code of a printer's
// address off its centre, written as PNG and decoded again, as the camera
// stand-in decodes its picture before it reads it.
std::shared_ptr<platform::Image> cameraFrame() {
    constexpr int kWidth = 1280;
    constexpr int kHeight = 720;
    constexpr int kLeft = 520;
    constexpr int kTop = 200;
    auto code = platform::qr::makeCode(kPrinterCode, 360);
    if (!code) return nullptr;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4, 200);
    for (int y = 0; y < code->pixelHeight() && kTop + y < kHeight; ++y) {
        for (int x = 0; x < code->pixelWidth() && kLeft + x < kWidth; ++x) {
            const auto* from = &code->rgba()[(static_cast<std::size_t>(y) * code->pixelWidth() + x) * 4];
            auto* to = &rgba[(static_cast<std::size_t>(kTop + y) * kWidth + kLeft + x) * 4];
            std::copy(from, from + 4, to);
        }
    }
    const platform::Image drawn(kWidth, kHeight, 1.0, std::move(rgba));
    const auto png = platform::pngRepresentation(drawn);
    return png ? platform::Image::imageWithData(*png) : nullptr;
}

// The capture stand-in's report of the frame (its metadata output's work
// from the decoded frame to the reported code) against ZXing's ReadBarcodes
// on the same pixels with the same options (QR codes only).
void BM_QrFrameReadRatio(benchmark::State& state) {
    const auto frame = cameraFrame();
    if (!frame || frame->pixelWidth() != 1280 || frame->pixelHeight() != 720) {
        state.SkipWithError("the camera frame was not made");
        return;
    }
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::ImageView view(frame->rgba().data(), frame->pixelWidth(), frame->pixelHeight(),
                                ZXing::ImageFormat::RGBX);
    std::string ours;
    std::string reference;
    state.counters["ratio"] = lumora::bench::alternatingRatio(
        state,
        [&] {
            return lumora::bench::cpuSecondsOf([&] {
                const auto found = platform::CaptureSession::metadataOfFrame(*frame);
                ours = found.empty() ? "" : found.front().stringValue;
            });
        },
        [&] {
            return lumora::bench::cpuSecondsOf([&] {
                const auto results = ZXing::ReadBarcodes(view, hints);
                reference = results.empty() || !results.front().isValid() ? "" : results.front().text();
            });
        });
    if (ours != kPrinterCode || reference != kPrinterCode)
        state.SkipWithError("a side did not read the code");
}
BENCHMARK(BM_QrFrameReadRatio)->Unit(benchmark::kMillisecond)->Apply(lumora::bench::steady);

// The server's list of `count` held files, job names in no order.
platform::Data heldFilesReply(int count) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Files>";
    for (int i = 0; i < count; ++i) {
        const auto n = std::to_string((i * 7919) % count);
        xml += "<File><Guid>6f1c2a40-" + std::to_string(i) + "</Guid><JobName>Quarterly report " + n +
               ".docx</JobName><ApplicationName>Microsoft Word</ApplicationName><TotalPages>" +
               std::to_string(1 + i % 40) + "</TotalPages><Size>" + std::to_string(20480 + i * 17) +
               "</Size><SubmittedDate>2026-12-01T09:30:00</SubmittedDate></File>";
    }
    xml += "</Files>";
    return platform::Data(xml.begin(), xml.end());
}

// 2,000 held files shown by the list screen (parsed, sorted by job name,
// the table reloaded and its visible rows laid out) against KVACParser's
// parse of the same reply alone.
void BM_HeldFilesListRatio(benchmark::State& state) {
    static const bool ready = [] {
        lumora::bench::prepareScreenBench("kvac");
        return true;
    }();
    (void)ready;
    const auto reply = heldFilesReply(2000);
    auto list = std::make_shared<lumora::KVACFileTableViewController>();
    auto nav = lumora::AppNavigationController::withRoot(list);
    nav->view()->setFrame(platform::Application::sharedApplication().screenBounds());
    nav->layoutViewIfNeeded();
    list->layoutViewIfNeeded();
    std::size_t shown = 0;
    std::size_t parsed = 0;
    state.counters["ratio"] = lumora::bench::alternatingRatio(
        state,
        [&] {
            return lumora::bench::cpuSecondsOf([&] {
                list->showFiles(reply);
                list->tableView()->layoutVisibleRowsIfNeeded();
                shown = list->currentParseBatch().size();
            });
        },
        [&] {
            return lumora::bench::cpuSecondsOf([&] {
                lumora::KVACParser parser;
                parsed = parser.parseFiles(reply).value_or(std::vector<lumora::KVACFile>{}).size();
            });
        });
    if (shown != 2000 || parsed != 2000 || list->tableView()->visibleCells().empty()) {
        state.SkipWithError("the list did not show the files");
    }
}
BENCHMARK(BM_HeldFilesListRatio)->Unit(benchmark::kMillisecond)->Apply(lumora::bench::steady);

}  // namespace
