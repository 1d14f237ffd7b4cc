#pragma once

#include <cstdint>
#include <memory>

#include "Services/Helpers/LumoraTypes.h"
#include "Services/Listener/DelegateArguments.h"

namespace lumora {

class LMDirectory;

// A change of a directory's authorisation (status: a PPLAuthorizationStatus).
class AuthorizationDelegateArguments : public DelegateArguments {
public:
    // The directory concerned.
    const std::shared_ptr<LMDirectory>& directory() const { return directory_; }
    void setDirectory(std::shared_ptr<LMDirectory> value) { directory_ = std::move(value); }
    PPLAuthorizationStatus status() const { return status_; }
    void setStatus(PPLAuthorizationStatus value) { status_ = value; }
    // The account request the status ends (kNoAccountRequest: none).
    AccountRequest request() const { return request_; }
    void setRequest(AccountRequest value) { request_ = value; }

private:
    std::shared_ptr<LMDirectory> directory_;
    PPLAuthorizationStatus status_ = PPLAuthorizationStatus::ErrorRequestingUserTag;
    AccountRequest request_ = kNoAccountRequest;
};

}  // namespace lumora
