#pragma once

#include <cstdint>
#include <memory>

#include "Services/Listener/DelegateArguments.h"

namespace lumora {

class LMDirectory;

// Progress of a directory's full synchronisation.
class DirectorySyncDelegateArguments : public DelegateArguments {
public:
    // The directory synchronised.
    const std::shared_ptr<LMDirectory>& directory() const { return directory_; }
    void setDirectory(std::shared_ptr<LMDirectory> value) { directory_ = std::move(value); }
    // 0 failed or cancelled, 1 started, 2 done.
    std::int32_t status() const { return status_; }
    void setStatus(std::int32_t value) { status_ = value; }

private:
    std::shared_ptr<LMDirectory> directory_;
    std::int32_t status_ = 0;
};

}  // namespace lumora
