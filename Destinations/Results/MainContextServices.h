#pragma once

#include <memory>
#include <vector>

#include "Platform/Store/ObjectId.h"

namespace lumora {

class Service;

// The services of a search's answer (identifiers of a worker's rows) as
// objects of the main data context, in the answer's order; rows gone since
// are left out. The caller has merged the pending saves and holds the merge
// lock. Main thread only.
std::vector<std::shared_ptr<Service>> servicesInMainContext(const std::vector<platform::ObjectId>& ids);

}  // namespace lumora
