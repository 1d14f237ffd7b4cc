/*
 * Serves the checkout pages of a job: a GET shows the pay page, and a POST to its confirm step
 * records the payment and sends the browser on to the done page. Both handlers split the path with
 * checkoutTarget, lock state.mutex and ask hasCheckoutSession whether the cookie fits the job. The
 * cookie's token is computed from the secret and the job id, so whoever hands out
 * checkoutCookieText needs the same secret that the state holds.
 */
#include "Simulator/CheckoutRoutes.h"

#include <openssl/sha.h>

#include <mutex>

#include "Simulator/CloudSimulator.h"

namespace lumora::sim {
namespace {

constexpr const char* kCheckoutPrefix = "/checkout/";

// The job id and what follows it ("", "confirm", "done", ...) of a path
// under the checkout prefix.
std::pair<std::string, std::string> checkoutTarget(const std::string& path) {
    // Relies on the route having matched the prefix. The split comes before decoding, so
    // "/checkout/a%2Fb/confirm" gives "a/b" and "confirm".
    std::string rest = path.substr(std::string(kCheckoutPrefix).size());
    const auto slash = rest.find('/');
    if (slash == std::string::npos) return {percentDecoded(rest, false), ""};
    return {percentDecoded(rest.substr(0, slash), false), rest.substr(slash + 1)};
}

// Reads the shared state, so the caller holds state.mutex. With no secret set, no cookie is
// accepted. A cookie made for one job does not open another.
bool hasCheckoutSession(const SimRequest& request, const CloudState& state, const std::string& jobId) {
    const std::string sent = requestCookie(request, kCheckoutSessionCookie);
    return !state.checkoutPages.secret.empty() && !sent.empty() &&
           sent == checkoutSessionToken(state.checkoutPages.secret, jobId);
}

// Escapes the title but inserts the body as it is, so callers escape what they put there.
SimReply checkoutHtml(int status, const std::string& title, const std::string& body) {
    return SimReply::raw(status,
                         "<!doctype html><html><head><meta charset=utf-8>"
                         "<meta name=viewport content='width=device-width'><title>" +
                             xmlEscape(title) +
                             "</title></head><body style='margin:0;font-family:sans-serif'>" + body +
                             "</body></html>",
                         "text/html; charset=utf-8");
}

std::string checkoutCancelLink(const std::string& jobId) {
    return "<p><a id=cancel href='" + checkoutPagePath(jobId) + "/QP_CANCEL:'>Cancel</a></p>";
}

SimReply checkoutNotValid(int status, const std::string& jobId) {
    return checkoutHtml(status, "Checkout",
                        "<h1 id=heading>Your checkout session is not valid</h1>" + checkoutCancelLink(jobId));
}

SimReply checkoutPage(const SimRequest& request, CloudState& state) {
    const auto [jobId, step] = checkoutTarget(request.path);
    std::lock_guard lock(state.mutex);
    // Answered before the session check, so the done page needs no cookie.
    if (step == "done") return checkoutHtml(200, "Checkout", "<h1 id=heading>Checkout complete</h1>");
    if (!step.empty() || jobId.empty()) return SimReply::raw(404, "no such page", "text/plain");
    if (!hasCheckoutSession(request, state, jobId)) {
        ++state.checkoutPages.refusedSessions;
        return checkoutNotValid(200, jobId);
    }
    const std::string path = checkoutPagePath(jobId);
    // The button fills the page's top, so that a tap there presses it.
    return checkoutHtml(200, "Checkout",
                        "<form id=pay method=post action='" + path +
                            "/confirm'><button id=payButton style='display:block;width:100%;height:240px;"
                            "font-size:24px'>Pay and release</button></form><h1 id=heading>Pay for job " +
                            xmlEscape(jobId) + "</h1><p><a id=back href='" + path +
                            "/QP_BACK:'>Back</a></p>" + checkoutCancelLink(jobId));
}

SimReply confirmCheckout(const SimRequest& request, CloudState& state) {
    const auto [jobId, step] = checkoutTarget(request.path);
    std::lock_guard lock(state.mutex);
    if (step != "confirm" || jobId.empty()) return SimReply::raw(404, "no such page", "text/plain");
    if (!hasCheckoutSession(request, state, jobId)) {
        ++state.checkoutPages.refusedSessions;
        return checkoutNotValid(403, jobId);
    }
    // Each accepted POST adds an entry, so a job confirmed twice is listed twice.
    state.checkoutPages.confirmedJobs.push_back(jobId);
    // A 303 makes the browser fetch the next page with GET, so reloading it does not pay again.
    SimReply reply = SimReply::raw(303, "", "text/plain");
    reply.headers.emplace_back("Location", checkoutPagePath(jobId) + "/done?QP_DONE:DONE");
    return reply;
}

}  // namespace

// Uses the first 16 of the digest's 32 bytes, which gives 32 hex digits. The same secret and job
// id give the same token each time, so none has to be stored.
std::string checkoutSessionToken(const std::string& secret, const std::string& jobId) {
    const std::string input = secret + "/" + jobId;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
    static const char* const hex = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 16; ++i) {
        // High half first: a byte of 0x3f becomes "3f".
        token += hex[digest[i] >> 4];
        token += hex[digest[i] & 15];
    }
    return token;
}

// Holds two cookies joined by a comma. The Expires date contains a comma as well, so a reader
// cannot split at each one.
std::string checkoutCookieText(const std::string& secret, const std::string& jobId) {
    return std::string(kCheckoutSessionCookie) + "=" + checkoutSessionToken(secret, jobId) +
           "; Path=/checkout; Secure; HttpOnly, QPLANG=en; Path=/; Expires=Wed, 21 Oct 2037 07:28:00 GMT";
}

// The counterpart of checkoutTarget: encoding keeps a slash in the job id from being taken for the
// start of the step.
std::string checkoutPagePath(const std::string& jobId) {
    return kCheckoutPrefix + percentEncoded(jobId);
}

void installCheckoutPages(CloudSimulator& pages) {
    pages.addRoute("GET", kCheckoutPrefix, checkoutPage);
    pages.addRoute("POST", kCheckoutPrefix, confirmCheckout);
}

}  // namespace lumora::sim
