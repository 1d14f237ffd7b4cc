#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Threads/BackgroundAction.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"

namespace lumora {

// One reply of the access-control server, as a reply step on the main
// thread receives it.
struct AccessControlReply {
    std::optional<platform::Data> bytes;
    std::optional<platform::Error> error;
};

// The access-control screens' requests go out on the asking screen's
// BackgroundAction, one at a time per screen (an action bound to one
// worker), so that the main loop keeps turning while a request waits for
// its server (up to the client's 20 s time-out). A release batch sends each
// reply step to the screen and waits for it, so the batch's next request
// leaves only once the previous reply has been handled.
//
// Work handed here gets values only (addresses, names, identifiers) and
// reaches the process's facade through its accessor when it asks: no
// screen and no facade pointer crosses to the worker.
namespace accesscontrol {

// The stored sign-in: server address, user name and password.
struct Credentials {
    std::string server;
    std::string username;
    std::string password;
};
Credentials storedCredentials();

using ReplyStep = std::function<void(const AccessControlReply&)>;

// A sign-in (and file list) request with the credentials: `onMain` gets
// the reply while `owner` listens, `whenGone` runs on the main thread when
// the reply arrives after the owner went.
void authenticate(BackgroundAction& owner, Credentials credentials, ReplyStep onMain,
                  std::function<void()> whenGone);
// Releases of held files at a printer, in the order given: each reply step
// runs on the main thread before the next request leaves; a step that
// answers false, or an owner gone, stops the batch. `batchDoneOnMain` runs
// at the end while the owner listens.
void release(BackgroundAction& owner, Credentials credentials, std::string printerIp,
             std::vector<std::string> guids, bool deleteAfter,
             std::function<bool(std::size_t index, const AccessControlReply&)> onMain,
             std::function<void()> batchDoneOnMain);
// Whether no request is waiting or running (for the runner and tests).
bool isIdle();

}  // namespace accesscontrol
}  // namespace lumora
