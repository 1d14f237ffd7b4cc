#pragma once

#include <cstdint>

namespace lumora {

// Where a directory's search task records the outcome of the whole search:
// the search's aggregation task. 2 success, 0 failure; the later recording
// decides. Called from the search tasks' worker threads.
class SearchStatusRecorder {
public:
    virtual ~SearchStatusRecorder() = default;
    virtual void setStatus(std::int32_t status) = 0;
};

}  // namespace lumora
