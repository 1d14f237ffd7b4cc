#pragma once

#include "Services/Helpers/LumoraTypes.h"

namespace lumora {

// Where a directory's search task records the outcome of the whole search:
// the search's aggregation task: DirectoryResults (success) or Failed; the
// later recording decides. Called from the search tasks' worker threads.
class SearchStatusRecorder {
public:
    virtual ~SearchStatusRecorder() = default;
    virtual void setStatus(ServiceSearchStatus status) = 0;
};

}  // namespace lumora
