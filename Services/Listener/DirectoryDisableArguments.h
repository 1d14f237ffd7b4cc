#pragma once

#include <cstdint>
#include <memory>

#include "Services/Helpers/LumoraTypes.h"
#include "Services/Listener/DelegateArguments.h"

namespace lumora {

class LMDirectory;

// The outcome of a directory's sign-out; a failure still names the directory.
class DirectoryDisableArguments : public DelegateArguments {
public:
    // The directory signed out.
    const std::shared_ptr<LMDirectory>& directory() const { return directory_; }
    void setDirectory(std::shared_ptr<LMDirectory> value) { directory_ = std::move(value); }
    DirectoryDisableStatus status() const { return status_; }
    void setStatus(DirectoryDisableStatus value) { status_ = value; }

private:
    std::shared_ptr<LMDirectory> directory_;
    DirectoryDisableStatus status_ = DirectoryDisableStatus::Failed;
};

}  // namespace lumora
