#pragma once

#include <string>

#include "Simulator/SimTypes.h"

namespace lumora::sim {

struct CloudState;

// The printer search of a directory, reached through the service path that
// also serves one service's details (ServiceDetailRoutes.cpp):
//   GET /ppl/service/search/?<query>              the public directory: the
//       services of every "PPL" and "PARTNER" directory, each naming its own
//       directory
//   GET /ppl/service/search/<partner>/?<query>    one partner directory
//   GET /gd/service/search/?<query>               the enterprise directories
// The query's "keywords" keeps the services whose name or display line
// contains it (ASCII case folded); without keywords (a nearby search) the
// directories found by words only are left out. "maxresults" caps each
// reply. An unknown partner is
// answered 404 with cloud status 3. An enterprise reply's header names the
// secure queues of its directories. `searchPrefix` is the route's prefix
// ("/ppl/service/search/" or "/gd/service/search/").
SimReply serviceSearchReply(const std::string& searchPrefix, const SimRequest& request, CloudState& state);

}  // namespace lumora::sim
