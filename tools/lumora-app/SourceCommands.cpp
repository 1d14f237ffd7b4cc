/*
 * Records what is handed to printing and lets commands read it back. Building the `pending`
 * command registers a watcher, which on each hand-off replaces the detailed lines of the previous
 * one and appends a one-line summary to the news. `pending` leaves its lines in place, while
 * takeHandOffLines empties the news. Both lists are shared by the whole process and have no lock,
 * so the watcher and the readers must not overlap.
 */
#include "tools/lumora-app/SourceCommands.h"

#include <fmt/format.h>

#include <system_error>
#include <utility>

#include "App/Kit/AppAdditions.h"
#include "Platform/Pdf/PdfDocument.h"
#include "Sources/Model/PrintableContent.h"
#include "tools/lumora-app/AppSession.h"

namespace lumora::app {

namespace {

// The last hand-off to the print entry, described when it happens: the
// files may be gone by the time `pending` asks (a clean-up, a retry).
std::vector<std::string>& lastHandOff() {
    static std::vector<std::string> lines;
    return lines;
}

// Bytes held in memory take precedence over the file's size. If there are none and the file cannot
// be measured, the error code keeps the call from throwing and the line says 0 bytes.
std::string describeItem(const PrintableContent& item, const std::string& source) {
    std::uintmax_t bytes = 0;
    std::error_code error;
    if (item.data()) {
        bytes = item.data()->size();
    } else if (const auto size = std::filesystem::file_size(item.url(), error); !error) {
        bytes = size;
    }
    std::string line = fmt::format("\"{}\" type {}, {} bytes, {}", item.fileName(),
                                   static_cast<int>(item.type()), bytes, source);
    if (item.type() == PrintableContentType::PDF) {
        if (const auto pages = platform::PdfDocument::pageCountOfFile(item.url()))
            line += fmt::format(", {} page{}", *pages, *pages == 1 ? "" : "s");
        else
            line += ", not a readable PDF";
    }
    return line;
}

std::vector<std::string>& handOffNews() {
    static std::vector<std::string> lines;
    return lines;
}

// Null items are skipped, and the separator changes only after an item is written, so a leading
// null leaves no stray "; ".
std::string handOffLine(const std::vector<std::shared_ptr<PrintableContent>>& items,
                        const std::string& source) {
    std::string line = "handed to printing from " + source + ":";
    const char* separator = " ";
    for (const auto& item : items) {
        if (!item) continue;
        line += fmt::format(
            "{}{} (type {}, {})", separator, item->fileName(), static_cast<int>(item->type()),
            item->shouldRenderOnServer() ? "rendered on the server" : "not rendered on the server");
        separator = "; ";
    }
    return line;
}

// The flag keeps a second call from registering the watcher again.
void watchPrintEntry() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    AppAdditions::setPrintEntryWatcher(
        [](const std::vector<std::shared_ptr<PrintableContent>>& items, const std::string& source) {
            auto& lines = lastHandOff();
            // A hand-off without items therefore leaves the list empty, and `pending` answers as
            // if nothing had been handed over.
            lines.clear();
            for (const auto& item : items)
                if (item) lines.push_back(describeItem(*item, source));
            handOffNews().push_back(handOffLine(items, source));
        });
}

}  // namespace

// The exchange moves the lines out and leaves an empty list, so each summary is returned once.
std::vector<std::string> takeHandOffLines() {
    return std::exchange(handOffNews(), {});
}

Command pendingCommand() {
    watchPrintEntry();
    return {
        .name = "pending",
        .usage = "pending",
        .description = "the items of the last hand-off to the print entry: name, type, bytes, source, pages",
        .handler = [](AppSession& session, const CommandWords&) -> CommandAnswer {
            const auto& lines = lastHandOff();
            if (lines.empty()) {
                session.say("* pending: nothing handed to printing yet");
                return std::nullopt;
            }
            for (std::size_t i = 0; i < lines.size(); ++i)
                session.say(fmt::format("* pending {}: {}", i + 1, lines[i]));
            return std::nullopt;
        },
        // Its lines are what `expect` reads after it.
        .describesAfter = false,
        .picturedAfter = false};
}

}  // namespace lumora::app
