#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Objects written after a PDF file's own bytes as an update of the file:
// objects added, or new versions of the file's, then a cross-reference
// section of their own that leads back to the file's last one. The file's
// bytes stay as they are, so only what changes is written. Only a file that
// ends in a cross-reference table takes an update here (one after a
// cross-reference stream would have to be a stream too).
//
// Any thread; one update is used by one thread.
class PdfUpdate {
public:
    // The update of the file at `path`, whose trailer counts `size`
    // objects: nothing when the file cannot be read or does not end in a
    // cross-reference table.
    static std::optional<PdfUpdate> after(const std::filesystem::path& path, long long size);

    // "id generation R".
    static std::string reference(long long id, int generation = 0);

    // The number of a new object.
    long long reserve() { return nextId_++; }
    // Object `id` (a reserved one, or a new version of one of the file's)
    // with its body, a PDF object's text.
    void object(long long id, int generation, const std::string& body);
    // A new stream object of `data` as it is (no filter).
    void stream(long long id, const std::string& data);
    // The bytes to append to the file: the objects, their cross-reference
    // section and the trailer, which holds `trailerEntries` (the file's
    // trailer's entries but those about its sections: its size, the
    // section before) after the update's own. Once.
    std::string finish(const std::string& trailerEntries);

private:
    PdfUpdate(long long fileSize, bool endsLine, long long lastTable, long long size);

    struct Entry {
        long long id;
        int generation;
        long long offset;
    };
    long long nextId_;
    long long fileSize_;
    long long lastTable_;
    std::string text_;
    std::vector<Entry> entries_;
};

}  // namespace platform
