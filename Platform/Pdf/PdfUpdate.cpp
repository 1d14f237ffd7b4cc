/*
 * Builds the bytes of a PDF update in memory; the caller appends them to the file. A look at the
 * file's tail finds its last cross-reference table, then each object's text is gathered in text_
 * with a note of its offset, and finish() turns the notes into a table that points back to the
 * older one. Offsets are the file's size plus the position in text_, so the result fits only a
 * file with the very bytes that were measured.
 */
#include "Platform/Pdf/PdfUpdate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// How far from its end a file names where its last cross-reference section
// starts.
constexpr long kTailBytes = 1024;

}  // namespace

PdfUpdate::PdfUpdate(long long fileSize, bool endsLine, long long lastTable, long long size)
    : nextId_(size), fileSize_(fileSize), lastTable_(lastTable) {
    // The update starts on a line of its own.
    if (!endsLine) text_ = "\n";
}

std::optional<PdfUpdate> PdfUpdate::after(const std::filesystem::path& path, long long size) {
    if (size < 1) return std::nullopt;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    std::optional<PdfUpdate> update;
    std::string tail(kTailBytes, '\0');
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long fileSize = std::ftell(file);
        // A file shorter than the tail is read from its start. Cutting the string to what was read
        // makes its last character the file's last byte, which endsLine depends on.
        if (fileSize > 0 && std::fseek(file, std::max(0L, fileSize - kTailBytes), SEEK_SET) == 0) {
            tail.resize(std::fread(tail.data(), 1, tail.size(), file));
            const bool endsLine = !tail.empty() && (tail.back() == '\n' || tail.back() == '\r');
            // A file updated before holds several of these, and the last one counts. Without
            // digits after it strtoll gives 0, which the range test below refuses.
            if (const auto at = tail.rfind("startxref"); at != std::string::npos) {
                const long long table =
                    std::strtoll(tail.c_str() + at + std::strlen("startxref"), nullptr, 10);
                char head[4] = {};
                if (table > 0 && table < fileSize &&
                    std::fseek(file, static_cast<long>(table), SEEK_SET) == 0 &&
                    std::fread(head, 1, sizeof head, file) == sizeof head &&
                    std::memcmp(head, "xref", 4) == 0)
                    update = PdfUpdate(fileSize, endsLine, table, size);
            }
        }
    }
    std::fclose(file);
    return update;
}

std::string PdfUpdate::reference(long long id, int generation) {
    return std::to_string(id) + " " + std::to_string(generation) + " R";
}

void PdfUpdate::object(long long id, int generation, const std::string& body) {
    // Noted before the body is added: with a file of 1000 bytes and 20 in text_, the entry says
    // 1020.
    entries_.push_back({id, generation, fileSize_ + static_cast<long long>(text_.size())});
    text_ += std::to_string(id) + " " + std::to_string(generation) + " obj\n" + body + "\nendobj\n";
}

void PdfUpdate::stream(long long id, const std::string& data) {
    object(id, 0, "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
}

std::string PdfUpdate::finish(const std::string& trailerEntries) {
    // Objects may be written in another order than they were reserved, but the runs below need
    // neighbouring numbers side by side.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    const long long table = fileSize_ + static_cast<long long>(text_.size());
    text_ += "xref\n";
    // A subsection per run of consecutive numbers; each entry is 20 bytes.
    for (std::size_t i = 0; i < entries_.size();) {
        // Numbers 3, 10 and 11 give two subsections, "3 1" and "10 2".
        std::size_t run = i + 1;
        while (run < entries_.size() && entries_[run].id == entries_[run - 1].id + 1) ++run;
        text_ += std::to_string(entries_[i].id) + " " + std::to_string(run - i) + "\n";
        for (; i < run; ++i) {
            char line[24];
            std::snprintf(line, sizeof line, "%010lld %05d n\r\n", entries_[i].offset,
                          entries_[i].generation);
            text_ += line;
        }
    }
    text_ += "trailer\n<< /Size " + std::to_string(nextId_) + " /Prev " + std::to_string(lastTable_) +
             trailerEntries + " >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    return std::move(text_);
}

}  // namespace platform
