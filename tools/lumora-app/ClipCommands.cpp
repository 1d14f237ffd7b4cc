/*
 * Turns a `clip` line into changes to the general pasteboard. The handler checks the words and the
 * kind, makes bytes of the rest of the line (the text itself, or a file's contents) and passes
 * them to addToPasteboard, which maps the kind to a pasteboard type and adds one item. Refusals
 * come back as text; an empty answer means the work was done.
 */
#include "tools/lumora-app/ClipCommands.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "Platform/UI/Pasteboard.h"
#include "tools/lumora-app/CommandText.h"

namespace lumora::app {

namespace {

constexpr const char* kClipUsage =
    "clip clear | add text|png|jpeg|gif|jpeg2000|image|pdf|webarchive FILE|\"TEXT\"";
// What another application could copy is bounded; the runner holds its copy
// in memory.
constexpr std::uintmax_t kMaxClipBytes = 64 * 1024 * 1024;

}  // namespace

std::optional<std::string> pasteboardTypeOfKind(const std::string& kind) {
    static const std::array<std::pair<const char*, const char*>, 8> kinds = {{
        {"text", platform::kUTTypeUTF8PlainText},
        {"png", platform::kUTTypePNG},
        {"jpeg", platform::kUTTypeJPEG},
        {"gif", platform::kUTTypeGIF},
        {"jpeg2000", platform::kUTTypeJPEG2000},
        {"image", platform::kUTTypeImage},
        {"pdf", platform::kUTTypePDF},
        {"webarchive", platform::kPasteboardTypeWebArchive},
    }};
    // The match is exact: "png" gives kUTTypePNG, "PNG" gives nothing.
    for (const auto& [name, type] : kinds)
        if (kind == name) return std::string(type);
    return std::nullopt;
}

std::optional<std::string> addToPasteboard(const std::string& kind, platform::Data bytes) {
    const auto type = pasteboardTypeOfKind(kind);
    if (!type) return "no such kind: " + kind;
    // The cap is inclusive: 67108864 bytes pass, one more is refused. Text meets the cap only
    // here, as the handler measures files alone.
    if (bytes.size() > kMaxClipBytes) return "larger than 64 MiB";
    platform::Pasteboard::generalPasteboard().addItem(*type, std::move(bytes));
    return std::nullopt;
}

Command clipCommand() {
    return {.name = "clip",
            .usage = kClipUsage,
            .description =
                "empty the pasteboard, or put a text or a file's bytes on it as that kind, after "
                "what is there",
            .minArguments = 1,
            .handler = [](AppSession&, const CommandWords& w) -> CommandAnswer {
                if (w[1] == "clear" && w.size() == 2) {
                    platform::Pasteboard::generalPasteboard().clear();
                    return std::nullopt;
                }
                // minArguments guarantees only w[1], so "clip add png", three words, is refused
                // here before w[3] is needed.
                if (w[1] != "add" || w.size() < 4) return kClipUsage;
                const std::string kind = w[2];
                if (!pasteboardTypeOfKind(kind)) return kClipUsage;
                if (kind == "text") {
                    const auto text = joinUnquoted(w, 3);
                    return addToPasteboard(kind, platform::Data(text.begin(), text.end()));
                }
                const std::filesystem::path file = joinUnquoted(w, 3);
                std::error_code error;
                if (!std::filesystem::is_regular_file(file, error)) return "no such file: " + file.string();
                // Asked before reading, so a file past the cap is not loaded. When the size cannot
                // be had, file_size gives the largest uintmax_t, which is refused too.
                if (std::filesystem::file_size(file, error) > kMaxClipBytes) return "larger than 64 MiB";
                std::ifstream in(file, std::ios::binary);
                platform::Data bytes((std::istreambuf_iterator<char>(in)), {});
                // A file that did not open has failed without reaching its end.
                if (!in && !in.eof()) return "could not read " + file.string();
                return addToPasteboard(kind, std::move(bytes));
            }};
}

}  // namespace lumora::app
