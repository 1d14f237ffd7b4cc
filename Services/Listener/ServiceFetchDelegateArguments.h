/*
 * Hands a fetched service, or a null pointer, together with the fetch status to
 * serviceFetchStatusChange.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "Services/Helpers/LumoraTypes.h"
#include "Services/Listener/DelegateArguments.h"

namespace lumora {

class Service;

// The outcome of a single service's fetch.
class ServiceFetchDelegateArguments : public DelegateArguments {
public:
    // The service, when found.
    const std::shared_ptr<Service>& service() const { return service_; }
    void setService(std::shared_ptr<Service> value) { service_ = std::move(value); }
    ServiceFetchStatus status() const { return status_; }
    void setStatus(ServiceFetchStatus value) { status_ = value; }

private:
    // Null until setService is called, so the status alone does not prove that a service is
    // present; test the pointer.
    std::shared_ptr<Service> service_;
    ServiceFetchStatus status_ = ServiceFetchStatus::Failed;
};

}  // namespace lumora
