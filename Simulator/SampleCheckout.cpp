/*
 * Sets up a partner whose print jobs are paid for on web pages that a second simulator serves. One
 * fresh secret goes into both states, which ties the jobs of the first to the pages of the second.
 * The two states are locked one after the other, never together.
 */
#include "Simulator/SampleCheckout.h"

#include <mutex>
#include <random>
#include <stdexcept>

#include "Simulator/CheckoutRoutes.h"

namespace lumora::sim {
namespace {

// A fresh secret per pair of simulators: a session of one run opens no page
// of another.
std::string newCheckoutSecret() {
    std::random_device random;
    static const char* const hex = "0123456789abcdef";
    std::string secret;
    // The low four bits pick one of 16 digits: 0x2b & 15 is 11, which gives 'b'. 32 digits make
    // 128 bits.
    for (int i = 0; i < 32; ++i) secret += hex[random() & 15];
    return secret;
}

}  // namespace

void addSampleCheckout(CloudSimulator& cloud, CloudSimulator& pages) {
    // Checked first, so a throw leaves both simulators unchanged.
    if (!pages.isHttps()) throw std::invalid_argument("checkout pages are served over HTTPS only");
    const std::string secret = newCheckoutSecret();
    {
        // The block releases this lock before the page routes are installed and the other state is
        // locked.
        CloudState& state = pages.state();
        std::lock_guard lock(state.mutex);
        state.checkoutPages.secret = secret;
    }
    installCheckoutPages(pages);

    CloudState& state = cloud.state();
    std::lock_guard lock(state.mutex);
    SimDirectory directory;
    directory.directoryId = kSampleCheckoutDirectoryId;
    directory.type = "PARTNER";
    directory.name = "Pay Desk Printing";
    directory.services = {SimService{.serviceId = kSampleCheckoutServiceId,
                                     .name = "Pay desk printer",
                                     .networkHost = cloud.hostAndPort() + kSampleCheckoutServicePath,
                                     .distance = "1200",
                                     .display = "Pay desk, first floor"}};
    directory.capabilities = {{"FileTypesSupported", "jpg,jpeg,png,pdf,txt"}};
    state.directories[directory.directoryId] = directory;
    // Filed under the same id as the directory; the secret must equal the one stored in the pages'
    // state.
    state.print.externalReleases[directory.directoryId] =
        SimExternalRelease{kSampleCheckoutReleaseText, kSampleCheckoutLabel, pages.baseUrl(), secret};
}

}  // namespace lumora::sim
