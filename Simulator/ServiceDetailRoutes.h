#pragma once

#include <string>
#include <vector>

#include "Simulator/CloudState.h"

namespace lumora::sim {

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
// The "links" element of a service or a nearby location; nothing without links.
std::string linksXml(const std::vector<SimLink>& links);
// Names the directory's secure queues in a reply header. Only an enterprise
// server's replies carry them: the application files them under the
// directory it asked, which for a public reply is not theirs.
void addSecureItems(const SimDirectory& directory, CloudHeader& header);

}  // namespace lumora::sim
