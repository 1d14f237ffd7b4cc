#include "Destinations/AccessControl/AccessControlWorker.h"

#include <memory>
#include <utility>

#include "App/Kit/Screens/ServiceAccess.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Platform/Runtime/MainThread.h"
#include "Platform/Runtime/OperationQueue.h"
#include "Services/Facade/KVLumoraService.h"

namespace lumora::accesscontrol {

namespace {

// One queue for the process, never destroyed: a request may still wait for
// its server while the process exits.
platform::OperationQueue& accessControlQueue() {
    static auto* queue = new platform::OperationQueue("access-control", 1);
    return *queue;
}

// Copies the reply to the main thread and runs the step there, the worker
// waiting meanwhile.
template <typename Step>
KVACCompletionHandler onMainThread(Step step) {
    return [step = std::move(step)](const std::optional<platform::Data>& bytes,
                                    const std::optional<platform::Error>& error) mutable {
        AccessControlReply reply{bytes, error};
        platform::dispatchSyncMain([&] { step(reply); });
    };
}

}  // namespace

Credentials storedCredentials() {
    std::optional<std::string> server, username, password;
    KeychainAppService::getKVACserverWithUsernameAndPassword(server, username, password);
    return Credentials{server.value_or(""), username.value_or(""), password.value_or("")};
}

void authenticate(Credentials credentials, ReplyStep onMain) {
    KVLumoraService* service = &appService();
    accessControlQueue().addOperation(
        [service, credentials = std::move(credentials), onMain = std::move(onMain)]() mutable {
            service->KVACAuthenticateUsernamePasswordAuthenticationComplete(
                credentials.server, credentials.username, credentials.password,
                onMainThread([&onMain](const AccessControlReply& reply) { onMain(reply); }));
        });
}

void release(Credentials credentials, std::string printerIp, std::vector<std::string> guids, bool deleteAfter,
             std::function<bool(std::size_t index, const AccessControlReply&)> onMain,
             std::function<void()> batchDoneOnMain) {
    KVLumoraService* service = &appService();
    accessControlQueue().addOperation([service, credentials = std::move(credentials),
                                       printerIp = std::move(printerIp), guids = std::move(guids),
                                       deleteAfter, onMain = std::move(onMain),
                                       batchDoneOnMain = std::move(batchDoneOnMain)]() mutable {
        for (std::size_t i = 0; i < guids.size(); ++i) {
            bool goOn = true;
            service->KVACPrintUsernamePasswordPrinterIpFileGuidDeleteAuthenticationComplete(
                credentials.server, credentials.username, credentials.password, printerIp, guids[i],
                deleteAfter, onMainThread([&](const AccessControlReply& reply) { goOn = onMain(i, reply); }));
            if (!goOn) break;
        }
        platform::dispatchSyncMain([&] { batchDoneOnMain(); });
    });
}

bool isIdle() {
    return accessControlQueue().operationCount() == 0;
}

}  // namespace lumora::accesscontrol
