#pragma once

#include <string>

namespace lumora::sim {

class CloudSimulator;

// The cookie that carries a job's checkout session.
inline constexpr const char* kCheckoutSessionCookie = "QPSESSION";

// The session token of a job's checkout: a hash of the secret the cloud
// service and the pages share and the job id, so that one job's session
// does not open another's page.
std::string checkoutSessionToken(const std::string& secret, const std::string& jobId);
// The cookie text of a job's "FIN" entry, as the service writes it: the
// session cookie for the checkout pages' path, and a language cookie whose
// expiry date holds a comma.
std::string checkoutCookieText(const std::string& secret, const std::string& jobId);
// The path of a job's checkout page.
std::string checkoutPagePath(const std::string& jobId);

// The checkout pages, on a simulator started over HTTPS with the secret in
// its state (CloudState::checkoutPages):
//   GET  /checkout/<job>          the page: with the job's session cookie a
//                                 "Pay and release" button (a form posted
//                                 to .../confirm), a "Back" link to an
//                                 address with "QP_BACK:" and a "Cancel"
//                                 link to one with "QP_CANCEL:"; without it,
//                                 a notice and the Cancel link only
//   POST /checkout/<job>/confirm  with the session: records the job as
//                                 confirmed and sends the browser on (303)
//                                 to an address holding "QP_DONE:DONE";
//                                 without: 403 and the notice
//   GET  /checkout/<job>/done     what a browser that does not stop at the
//                                 marker shows
void installCheckoutPages(CloudSimulator& pages);

}  // namespace lumora::sim
