#pragma once

namespace lumora::sim {

class CloudSimulator;

// Sign-up and activation ("/auth/", "/auth/create/", "/auth/activate/",
// "/auth/check/"), the directory list ("/directory/", not under "/gd") and the full
// synchronisation ("/sync/") under the public ("/ppl"), enterprise ("/gd")
// and bare directory addresses. Accounts are found by the request's
// "X-Lumora-UserTag" in CloudState::accountsByTag.
void installAccountRoutes(CloudSimulator& simulator);

}  // namespace lumora::sim
