#pragma once

#include "tests/support/cloudsim/CloudState.h"

namespace lumora::test {

// A partner of the public directory with one printer, so that a nearby
// search of a freshly started simulator finds something to print to.
inline constexpr const char* kSamplePartnerId = "frontDesk";
inline constexpr const char* kSampleServiceId = "main-job-1";

// Adds it to the state; takes the state's lock itself.
void addSamplePartner(CloudState& state);

}  // namespace lumora::test
