/*
 * Fills a two-line table row from one held file, replacing the text a reused row had; the list
 * screen sets the tick separately.
 */
#include "Destinations/AccessControl/KVACFileTableViewCell.h"

#include "Platform/UI/Label.h"

namespace lumora {

KVACFileTableViewCell::KVACFileTableViewCell()
    : TableViewCell(platform::TableViewCellStyle::Subtitle, kReuseIdentifier) {}

void KVACFileTableViewCell::configureWithFile(const KVACFile& file) {
    textLabel().setText(file.jobName());
    if (auto* detail = detailTextLabel()) detail->setText(file.submittedDate());
}

}  // namespace lumora
