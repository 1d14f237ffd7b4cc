#pragma once

#include <memory>

namespace lumora {

class FileInfo;
class PrintableContent;

// One item of a destination screen's file list: a pending item (or a
// stored job's file record, for the read-only list of a job's files),
// whether the user keeps it in the job and whether the screen's directory
// takes it. The details screen makes one per pending item; the file list
// toggles `selected` on those same objects, so the two screens share them.
struct PrintContentSelection {
    std::shared_ptr<PrintableContent> printableContent;
    // A job's file record (an object of the main data context); nothing for
    // pending content.
    std::shared_ptr<FileInfo> fileInfo{};
    bool selected = true;
    bool supportedByDirectory = true;
};

}  // namespace lumora
