#pragma once

#include <cstdint>
#include <memory>

namespace lumora {

class PPLResponseHeader;

// What a task and a listener see of one cloud reply: the HTTP status of the
// last exchange and the reply header once it has been parsed. The executor
// makes a new one at the start of every run of its request template.
class PPLResponseMessage {
public:
    // 0 when no response arrived.
    std::int32_t statusCode() const { return statusCode_; }
    void setStatusCode(std::int32_t code) { statusCode_ = code; }

    // Nothing until a reply header has been parsed.
    const std::shared_ptr<PPLResponseHeader>& pplHeaders() const { return pplHeaders_; }
    void setPplHeaders(std::shared_ptr<PPLResponseHeader> header) { pplHeaders_ = std::move(header); }

private:
    std::int32_t statusCode_ = 0;
    std::shared_ptr<PPLResponseHeader> pplHeaders_;
};

}  // namespace lumora
