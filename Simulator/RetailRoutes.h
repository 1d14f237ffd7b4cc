#pragma once

namespace lumora::sim {

class CloudSimulator;

// The photo-print retailer's order service, JSON over HTTP:
// "/retail/v1/session" (start; sets the session cookie), "/retail/v1/images"
// (one image's bytes), "/retail/v1/cart" (the order; sets the cart cookies
// and answers the checkout address) and "/retail/v1/checkout".
void installRetailRoutes(CloudSimulator& simulator);

}  // namespace lumora::sim
