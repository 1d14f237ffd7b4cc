#pragma once

#include <cstdint>
#include <memory>

#include "Services/Listener/DelegateArguments.h"

namespace lumora {

class LMDirectory;

// The outcome of a directory's sign-out; a failure still names the directory.
class DirectoryDisableArguments : public DelegateArguments {
public:
    // The directory signed out.
    const std::shared_ptr<LMDirectory>& directory() const { return directory_; }
    void setDirectory(std::shared_ptr<LMDirectory> value) { directory_ = std::move(value); }
    // 1 local data removed and saved; 0 the save failed or the removal was interrupted.
    std::int32_t status() const { return status_; }
    void setStatus(std::int32_t value) { status_ = value; }

private:
    std::shared_ptr<LMDirectory> directory_;
    std::int32_t status_ = 0;
};

}  // namespace lumora
