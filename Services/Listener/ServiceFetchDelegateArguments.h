#pragma once

#include <cstdint>
#include <memory>

#include "Services/Listener/DelegateArguments.h"

namespace lumora {

class Service;

// The outcome of a single service's fetch.
class ServiceFetchDelegateArguments : public DelegateArguments {
public:
    // The service, when found.
    const std::shared_ptr<Service>& service() const { return service_; }
    void setService(std::shared_ptr<Service> value) { service_ = std::move(value); }
    // 0 failed, 1 found, 2 the server does not have the service.
    std::int32_t status() const { return status_; }
    void setStatus(std::int32_t value) { status_ = value; }

private:
    std::shared_ptr<Service> service_;
    std::int32_t status_ = 0;
};

}  // namespace lumora
