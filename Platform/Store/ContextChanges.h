#pragma once

#include <vector>

#include "Platform/Store/ObjectId.h"

namespace platform {

// The rows whose changes landed in a data context at one time (a merge of
// another context's save, or processPendingChanges): what its observers
// hear. A row may appear in more than one list when it changed more than
// once since the last time; the observer looks at the context for where
// things stand now.
struct ContextChanges {
    std::vector<ObjectId> inserted;
    std::vector<ObjectId> updated;
    std::vector<ObjectId> deleted;

    bool empty() const { return inserted.empty() && updated.empty() && deleted.empty(); }
};

}  // namespace platform
