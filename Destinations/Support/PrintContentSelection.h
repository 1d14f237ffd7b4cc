#pragma once

#include <memory>

namespace lumora {

class PrintableContent;

// One pending item on a destination screen: the item, whether the user
// keeps it in the job and whether the screen's directory takes it. The
// details screen makes one per item; the file list toggles `selected` on
// those same objects, so the two screens share them.
struct PrintContentSelection {
    std::shared_ptr<PrintableContent> printableContent;
    bool selected = false;
    bool supportedByDirectory = false;
};

}  // namespace lumora
