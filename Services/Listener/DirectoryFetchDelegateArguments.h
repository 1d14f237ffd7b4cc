#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Services/Listener/DelegateArguments.h"

namespace lumora {

class LMDirectory;

// The outcome of a directory-list fetch.
class DirectoryFetchDelegateArguments : public DelegateArguments {
public:
    // The directories of the reply.
    const std::vector<std::shared_ptr<LMDirectory>>& directories() const { return directories_; }
    void setDirectories(std::vector<std::shared_ptr<LMDirectory>> value) { directories_ = std::move(value); }
    // 0 failed, 2 done.
    std::int32_t status() const { return status_; }
    void setStatus(std::int32_t value) { status_ = value; }

private:
    std::vector<std::shared_ptr<LMDirectory>> directories_;
    std::int32_t status_ = 0;
};

}  // namespace lumora
