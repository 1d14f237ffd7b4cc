#pragma once

#include <string>
#include <vector>

namespace lumora::sim {

// A directory whose jobs are released through a checkout web page (release
// type 6): every reply about one of its jobs names the page in a "FIN"
// transaction entry, with the session cookie the page expects
// (PrintRoutes.cpp). The page is served by another simulator over HTTPS
// (CheckoutRoutes.cpp); the secret, which both hold, makes each job's
// session token.
struct SimExternalRelease {
    std::string typeText;  // the release type's text
    std::string label;     // the entry's title
    // The pages' base address ("https://127.0.0.1:port"); the job's page is
    // "<base>/checkout/<job id>".
    std::string pageBase;
    std::string secret;
};

// The checkout pages as a simulator serving them sees them: routes read and
// change it under CloudState::mutex.
struct SimCheckoutPages {
    std::string secret;
    // Jobs whose checkout was confirmed with a valid session, in order.
    std::vector<std::string> confirmedJobs;
    // Page requests that came without the job's session cookie.
    int refusedSessions = 0;
};

}  // namespace lumora::sim
