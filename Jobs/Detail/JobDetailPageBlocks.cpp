// The blocks of the job page below the status panel, top to bottom: the
// nearby locations, what is printed, the unsupported-files warning, call and
// directions, the address, more information and the directory's brand image.
#include <cmath>

#include "Jobs/Detail/JobHistoryDetailViewController.h"

namespace lumora {

double JobHistoryDetailViewController::drawNearbyPanel(double y) {
    return y;
}

double JobHistoryDetailViewController::drawFilesRow(double y) {
    return y;
}

double JobHistoryDetailViewController::drawUnsupportedFilesWarning(double y) {
    return y;
}

double JobHistoryDetailViewController::drawCallAndMap(double y) {
    return y;
}

double JobHistoryDetailViewController::drawAddress(double y) {
    return y;
}

double JobHistoryDetailViewController::drawMoreInformation(double y) {
    return y;
}

double JobHistoryDetailViewController::drawPartnerImage(double y) {
    return std::floor(y + kPageFootRoom);
}

}  // namespace lumora
