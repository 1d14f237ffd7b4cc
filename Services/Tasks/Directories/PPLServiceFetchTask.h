#pragma once

#include <memory>
#include <string>

#include "Services/Helpers/LumoraTypes.h"
#include "Services/Tasks/Executor/Task.h"

namespace lumora {

class Service;
class ServiceFetchDelegateArguments;
class ServicesXmlParser;

// The details of one print service of the task's directory: answered from
// the store when the service is already there, otherwise (or when forced)
// asked of the cloud service. The outcome goes to the listeners as
// serviceFetchStatusChange: 1 found, 2 the cloud service does not know the
// service, 0 failed.
class PPLServiceFetchTask : public Task {
public:
    const std::string& serviceId() const { return serviceId_; }
    void setServiceId(std::string serviceId) { serviceId_ = std::move(serviceId); }
    // With true the cloud service is asked even when the store has the
    // service (the print task's refresh after a service reset).
    bool forceFetch() const { return forceFetch_; }
    void setForceFetch(bool force) { forceFetch_ = force; }
    // The parser of the reply; nothing before the reply arrives.
    const std::shared_ptr<ServicesXmlParser>& servicesXmlParser() const { return servicesXmlParser_; }

    HookResult onStartingTask() override;
    std::optional<std::string> getUrl() override;
    std::optional<std::string> getHttpMethod() override { return std::string("GET"); }
    std::optional<SectionParsers> getParsers() override;
    HookResult onAfterDataParsingMessageHeaders(XmlParserHelper& parser,
                                                PPLResponseMessage& message) override;
    HookResult onCancelingTask() override;

private:
    void post(ServiceFetchStatus status, std::shared_ptr<Service> service);

    std::string serviceId_;
    bool forceFetch_ = false;
    std::shared_ptr<ServicesXmlParser> servicesXmlParser_;
};

}  // namespace lumora
