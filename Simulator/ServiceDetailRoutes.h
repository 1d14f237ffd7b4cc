#pragma once

#include <string>

#include "Simulator/CloudState.h"

namespace lumora::test {

class CloudSimulator;

// Paths about one directory's services and looks, under the public
// ("/ppl") and enterprise ("/gd") addresses:
//   GET .../service/search/<directory>/<service>   one service's details
//   GET .../recm/<directory>/<service>/<votes>      a recommendation vote
//   GET .../service/graphic/<directory>/<image>     a directory image (raw bytes)
//   GET /gd/directory/<directory>/settings/          an enterprise server's job options
// Their data lives in CloudState (directories, directoryImages, jobSettings,
// recommendations).
void installServiceDetailRoutes(CloudSimulator& simulator);

// One service of a reply's "services" list, naming its directory.
std::string serviceXml(const std::string& directoryId, const SimService& service);

}  // namespace lumora::test
