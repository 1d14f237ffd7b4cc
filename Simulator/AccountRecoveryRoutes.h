#pragma once

namespace lumora::sim {

class CloudSimulator;

// "/auth/renew/", "/auth/rollover/" and "/auth/migration/" under the public
// ("/ppl"), enterprise ("/gd") and bare directory addresses. Accounts are
// found by the request's "X-Lumora-UserTag" in CloudState::accountsByTag.
void installAccountRecoveryRoutes(CloudSimulator& simulator);

}  // namespace lumora::sim
