#pragma once

// The decoding half of bench_mail: a 64 MiB POP3 message (a short body and
// one large attachment) decoded from its file into its page and part files,
// as the POP3 download decodes it. Resident memory must grow by less than
// 16 MiB while it decodes (the peak, the kernel's high-water mark reset
// before): parts stream from the message file into their own files.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Email/Decoding/MessageDecoding.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Mail/MimeDecoder.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora::bench {

inline constexpr std::size_t kDecodedMessageBytes = 64u << 20;
inline constexpr double kDecodeGrowthLimitMib = 16.0;

inline std::int64_t mailStatusKib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + std::string(field).size());
    }
    return 0;
}

// Writes the message file once, in pieces (76-character Base64 lines), in
// a data root of its own that is removed at exit.
inline const std::filesystem::path& largeMessageFile() {
    static const std::filesystem::path file = [] {
        static const std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("lumora-bench-mail-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "data");
        platform::FileManagerPaths::setDataRoot(root / "data");
        std::filesystem::create_directories(platform::FileManagerPaths::libraryDirectory() / "Print");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        });
        const auto folder = PrintableContent::makePathForJob();
        const std::filesystem::path path = folder.value_or(root) / "body.dat";
        std::ofstream out(path, std::ios::binary);
        out << "From: Ann <ann@example.org>\r\nTo: Bob <bob@example.org>\r\nSubject: Large\r\n"
               "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"large-b\"\r\n\r\n"
               "--large-b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nThe file is attached.\r\n"
               "--large-b\r\nContent-Type: application/octet-stream\r\n"
               "Content-Disposition: attachment; filename=\"large.bin\"\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\n";
        std::string chunk(57, '\0');
        std::size_t written = 0;
        for (std::size_t i = 0; written < kDecodedMessageBytes; ++i) {
            for (std::size_t k = 0; k < chunk.size(); ++k) chunk[k] = static_cast<char>((i * 31 + k) & 0xFF);
            const std::string line = platform::Base64::encode(chunk) + "\r\n";
            out << line;
            written += line.size();
        }
        out << "--large-b--\r\n";
        return path;
    }();
    return file;
}

inline void BM_MailDecodeLargeMessageMemory(benchmark::State& state) {
    const auto& file = largeMessageFile();
    double peakMib = 0;
    for (auto _ : state) {
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const auto before = mailStatusKib("VmRSS:");
        platform::MimeDecoder decoder;
        decoder.setMessageFile(file);
        decoder.decode();
        DecodingMessage message;
        message.filePath = file.parent_path();
        MessageDecoding::mimeDecodeMessage(message, decoder);
        if (message.attachments.size() != 1) state.SkipWithError("the attachment was not decoded");
        const double peak = static_cast<double>(mailStatusKib("VmHWM:") - before) / 1024.0;
        peakMib = std::max(peakMib, peak);
        state.PauseTiming();
        for (const auto& part : message.attachments) std::filesystem::remove_all(part.filePath);
        state.ResumeTiming();
    }
    state.counters["peak_growth_mib"] = peakMib;
    state.counters["limit_mib"] = kDecodeGrowthLimitMib;
    state.counters["message_mib"] = static_cast<double>(kDecodedMessageBytes) / (1024.0 * 1024.0);
    if (peakMib >= kDecodeGrowthLimitMib) state.SkipWithError("resident memory grew by 16 MiB or more");
}
BENCHMARK(BM_MailDecodeLargeMessageMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace lumora::bench
