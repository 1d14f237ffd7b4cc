#pragma once

#include <memory>
#include <vector>

#include "Destinations/PendingContent/PendingContentSupport.h"
#include "Platform/Store/ObjectId.h"

namespace lumora {

class Service;

// The services of a search's answer (identifiers of a worker's rows) as
// objects of the main data context, in the answer's order; rows gone since
// are left out. The caller has merged the pending saves and holds the merge
// lock. Main thread only.
std::vector<std::shared_ptr<Service>> servicesInMainContext(const std::vector<platform::ObjectId>& ids);

// An answer's services grouped by how much of the pending content each
// takes: the pending saves merged first, then, under the merge lock, the
// main context's copies classified (a list keeps and classifies no object of
// a worker's context). Main thread only.
PendingContentSupport::ServiceGroups groupAnswerServices(const std::vector<platform::ObjectId>& ids,
                                                         const PendingContent& pending);

}  // namespace lumora
