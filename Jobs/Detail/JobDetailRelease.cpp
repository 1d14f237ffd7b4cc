// The release part of a ready job's page: how to collect the printout
// inside the status panel, how long its code stays valid, and the checkout
// card of an external release.
#include "Jobs/Detail/JobHistoryDetailViewController.h"

namespace lumora {

double JobHistoryDetailViewController::drawReleaseBlock(const Panel&, double y) {
    return y;
}

double JobHistoryDetailViewController::drawCheckoutStep(const Panel&, double y) {
    return y;
}

}  // namespace lumora
