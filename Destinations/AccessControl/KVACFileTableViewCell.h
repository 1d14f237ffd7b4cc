#pragma once

#include <string>

#include "Platform/UI/TableViewCell.h"
#include "Services/Parsers/KVACFile.h"

namespace lumora {

// One held file in a list: its job name above the date the server gave.
// The printer choice uses the same row for a remembered printer.
class KVACFileTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KVACFileCellID";
    static constexpr double kRowHeight = 68;

    KVACFileTableViewCell();
    std::string className() const override { return "KVACFileTableViewCell"; }

    void configureWithFile(const KVACFile& file);
    platform::Label& fileName() { return textLabel(); }
    platform::Label& fileSubmittedDate() { return *detailTextLabel(); }
};

}  // namespace lumora
