#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Services/Helpers/LumoraTypes.h"
#include "Services/Listener/DelegateArguments.h"

namespace lumora {

class LMDirectory;
class Service;

// Results of a search: status 0 failed or cancelled, 2 one directory's results
// (to the aggregation only), 3 the results of every directory.
class ServiceSearchDelegateArguments : public DelegateArguments {
public:
    ServiceSearchStatus status() const { return status_; }
    void setStatus(ServiceSearchStatus value) { status_ = value; }
    // The services found; empty by default.
    const std::vector<std::shared_ptr<Service>>& results() const { return results_; }
    void setResults(std::vector<std::shared_ptr<Service>> value) { results_ = std::move(value); }
    // The directory searched (status 0 of a search task, and 2).
    const std::shared_ptr<LMDirectory>& directory() const { return directory_; }
    void setDirectory(std::shared_ptr<LMDirectory> value) { directory_ = std::move(value); }
    // The request's tag, echoed; nothing on the aggregation's failure payload.
    const std::optional<std::string>& tag() const { return tag_; }
    void setTag(std::optional<std::string> value) { tag_ = std::move(value); }
    std::vector<std::shared_ptr<Service>>& mutableResults() { return results_; }

private:
    ServiceSearchStatus status_ = ServiceSearchStatus::Failed;
    std::vector<std::shared_ptr<Service>> results_;
    std::shared_ptr<LMDirectory> directory_;
    std::optional<std::string> tag_;
};

}  // namespace lumora
