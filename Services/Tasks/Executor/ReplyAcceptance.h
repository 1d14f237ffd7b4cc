#pragma once

#include <optional>

#include "Services/Listener/PPLResponseMessage.h"
#include "Services/Parsers/PPLResponseHeader.h"

namespace lumora {

// The one rule for replies without the cloud reply header: a 2xx reply
// without it reads as cloud status 0, any other reply without it has no
// cloud status at all. A task whose success needs a value that only the
// header carries (the tag of a sign-up) fails on such a reply by itself.
inline std::optional<PPLResponseStatus> cloudStatusOf(const PPLResponseMessage& message) {
    if (const auto& header = message.pplHeaders()) return header->statusCode();
    if (message.statusCode() >= 200 && message.statusCode() < 300) return PPLResponseStatus::Ok;
    return std::nullopt;
}

// That HTTP status with that cloud status.
inline bool replyIs(const PPLResponseMessage& message, int httpStatus, PPLResponseStatus cloudStatus) {
    return message.statusCode() == httpStatus && cloudStatusOf(message) == cloudStatus;
}

// HTTP 200 with cloud status 0.
inline bool isAcceptedReply(const PPLResponseMessage& message) {
    return replyIs(message, 200, PPLResponseStatus::Ok);
}

}  // namespace lumora
