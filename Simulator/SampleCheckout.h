#pragma once

#include "Simulator/CloudSimulator.h"

namespace lumora::sim {

// A partner whose jobs are released through a checkout web page (release
// type 6): its one printer takes the job, and every reply about the job
// names the page in a "FIN" transaction entry with the job's session
// cookie. The pages are served by a second simulator over HTTPS with a
// certificate of its own (a browser trusts it by its key:
// CloudSimulator::certificateKeyHash).
inline constexpr const char* kSampleCheckoutDirectoryId = "payDesk";
inline constexpr const char* kSampleCheckoutServiceId = "pay-desk-1";
// The printer's host is the cloud simulator's own host under this path.
inline constexpr const char* kSampleCheckoutServicePath = "/paydesk";
inline constexpr const char* kSampleCheckoutLabel = "Pay for your prints";
inline constexpr const char* kSampleCheckoutReleaseText = "Pay online";

// Adds the partner to `cloud` and the checkout pages to `pages` (which must
// serve HTTPS: throws std::invalid_argument otherwise). Takes each state's
// lock itself. Call it once both have started: the addresses hold their
// ports. Opt-in: nothing else adds it.
void addSampleCheckout(CloudSimulator& cloud, CloudSimulator& pages);

}  // namespace lumora::sim
