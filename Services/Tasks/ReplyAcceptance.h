#pragma once

#include "Services/Parsers/PPLResponseHeader.h"
#include "Services/Tasks/PPLResponseMessage.h"

namespace lumora {

// HTTP 200 with cloud status 0. A reply without a header (a bare document)
// counts as cloud status 0.
inline bool isAcceptedReply(const PPLResponseMessage& message) {
    return message.statusCode() == 200 &&
           (!message.pplHeaders() || message.pplHeaders()->statusCode() == PPLResponseStatus::Ok);
}

}  // namespace lumora
