#pragma once

#include <cstdint>
#include <memory>

#include "Services/Listener/DelegateArguments.h"

namespace lumora {

class LMDirectory;

// A change of a directory's authorisation (status: a PPLAuthorizationStatus).
class AuthorizationDelegateArguments : public DelegateArguments {
public:
    // The directory concerned.
    const std::shared_ptr<LMDirectory>& directory() const { return directory_; }
    void setDirectory(std::shared_ptr<LMDirectory> value) { directory_ = std::move(value); }
    // PPLAuthorizationStatus number.
    std::int32_t status() const { return status_; }
    void setStatus(std::int32_t value) { status_ = value; }

private:
    std::shared_ptr<LMDirectory> directory_;
    std::int32_t status_ = 0;
};

}  // namespace lumora
