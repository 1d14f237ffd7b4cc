#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Services/Helpers/LumoraTypes.h"
#include "Services/Parsers/InfoTag.h"

namespace lumora {

class Service;

// The parsed header of a cloud reply: the service's own status of the
// request (independent of the HTTP status), notices, information tags and
// the services the directory declares secure.
class PPLResponseHeader {
public:
    // "" when the header element had no such attribute.
    const std::string& queryTime() const { return queryTime_; }
    void setQueryTime(std::string value) { queryTime_ = std::move(value); }
    const std::string& version() const { return version_; }
    void setVersion(std::string value) { version_ = std::move(value); }

    // "Ok" until the code element is read; any number the server sends is
    // kept, named or not.
    PPLResponseStatus statusCode() const { return statusCode_; }
    void setStatusCode(PPLResponseStatus value) { statusCode_ = value; }
    // "NotRelevant" until the severity element is read.
    PPLResponseSeverity statusSeverity() const { return statusSeverity_; }
    void setStatusSeverity(PPLResponseSeverity value) { statusSeverity_ = value; }

    // As collected (not trimmed); nothing when the element was absent.
    const std::optional<std::string>& statusMessage() const { return statusMessage_; }
    void setStatusMessage(std::optional<std::string> value) { statusMessage_ = std::move(value); }
    const std::optional<std::string>& statusOptionalMessage() const { return statusOptionalMessage_; }
    void setStatusOptionalMessage(std::optional<std::string> value) {
        statusOptionalMessage_ = std::move(value);
    }

    // Nothing until the first info element; then the tags in document order.
    const std::optional<std::vector<std::shared_ptr<InfoTag>>>& infoTags() const { return infoTags_; }
    void setInfoTags(std::optional<std::vector<std::shared_ptr<InfoTag>>> value) {
        infoTags_ = std::move(value);
    }
    void addInfoTag(std::shared_ptr<InfoTag> tag) {
        if (!infoTags_) {
            infoTags_.emplace();
        }
        infoTags_->push_back(std::move(tag));
    }

    // The rows (in the parsing task's data context) listed as secure, in
    // document order; a service listed twice is here twice.
    const std::vector<std::shared_ptr<Service>>& secure() const { return secure_; }
    void setSecure(std::vector<std::shared_ptr<Service>> value) { secure_ = std::move(value); }
    void addSecure(std::shared_ptr<Service> service) { secure_.push_back(std::move(service)); }

private:
    std::string queryTime_;
    std::string version_;
    PPLResponseStatus statusCode_ = PPLResponseStatus::Ok;
    PPLResponseSeverity statusSeverity_ = PPLResponseSeverity::NotRelevant;
    std::optional<std::string> statusMessage_;
    std::optional<std::string> statusOptionalMessage_;
    std::optional<std::vector<std::shared_ptr<InfoTag>>> infoTags_;
    std::vector<std::shared_ptr<Service>> secure_;
};

}  // namespace lumora
