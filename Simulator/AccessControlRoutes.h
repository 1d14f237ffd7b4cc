#pragma once

namespace lumora::sim {

class CloudSimulator;

// The access-control print server: "/dpr/dpr.asmx/GetFiles" (the held files
// as XML) and "/dpr/dpr.asmx/SendFile" (a form-encoded release), both POST
// with Basic authorization checked against CloudState::accessControl.
void installAccessControlRoutes(CloudSimulator& simulator);

}  // namespace lumora::sim
