#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"

namespace lumora {

// One reply of the access-control server, as a reply step on the main
// thread receives it.
struct AccessControlReply {
    std::optional<platform::Data> bytes;
    std::optional<platform::Error> error;
};

// The access-control screens' requests go out on one worker queue, one
// after another, so that the main loop keeps turning while a request waits
// for its server (up to the client's 20 s time-out). Each request's reply
// step runs on the main thread while the worker waits for it, so a batch's
// next request leaves only once the previous reply has been handled.
//
// Work handed here gets values only (addresses, names, identifiers): no
// screen crosses to the worker; the reply step finds its screen again on
// the main thread.
namespace accesscontrol {

// The stored sign-in: server address, user name and password.
struct Credentials {
    std::string server;
    std::string username;
    std::string password;
};
Credentials storedCredentials();

using ReplyStep = std::function<void(const AccessControlReply&)>;

// A sign-in (and file list) request with the credentials.
void authenticate(Credentials credentials, ReplyStep onMain);
// Releases of held files at a printer, in the order given: each reply step
// runs on the main thread before the next request leaves; a step that
// answers false stops the batch.
void release(Credentials credentials, std::string printerIp, std::vector<std::string> guids, bool deleteAfter,
             std::function<bool(std::size_t index, const AccessControlReply&)> onMain,
             std::function<void()> batchDoneOnMain);
// Whether no request is queued or running (for the runner and tests).
bool isIdle();

}  // namespace accesscontrol
}  // namespace lumora
