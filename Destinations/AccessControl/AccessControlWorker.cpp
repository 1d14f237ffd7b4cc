#include "Destinations/AccessControl/AccessControlWorker.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

#include "App/SecureStore/KeychainAppService.h"
#include "Services/Facade/KVLumoraService.h"

namespace lumora::accesscontrol {

namespace {

// What every request's work is named, so that isIdle finds them.
constexpr std::string_view kWorkName = "access-control";

// The process's facade, reached on the worker when it asks: appService()
// reads the application's shell, which only the main thread may. The
// access-control requests keep no state in the facade.
KVLumoraService& facade() {
    return KVLumoraService::sharedKVLumoraService();
}

// The reply the facade hands to its completion, which it calls before it
// returns.
template <class Request>
AccessControlReply replyOf(Request request) {
    AccessControlReply reply;
    request(
        [&reply](const std::optional<platform::Data>& bytes, const std::optional<platform::Error>& error) {
            reply = AccessControlReply{bytes, error};
        });
    return reply;
}

}  // namespace

Credentials storedCredentials() {
    std::optional<std::string> server, username, password;
    KeychainAppService::getKVACserverWithUsernameAndPassword(server, username, password);
    return Credentials{server.value_or(""), username.value_or(""), password.value_or("")};
}

void authenticate(BackgroundAction& owner, Credentials credentials, ReplyStep onMain,
                  std::function<void()> whenGone) {
    owner.run(
        std::string(kWorkName) + " sign-in",
        [credentials = std::move(credentials)](const BackgroundAction::Token&) {
            return replyOf([&](const KVACCompletionHandler& completion) {
                facade().KVACAuthenticateUsernamePasswordAuthenticationComplete(
                    credentials.server, credentials.username, credentials.password, completion);
            });
        },
        [onMain = std::move(onMain)](const AccessControlReply& reply) { onMain(reply); }, {},
        [whenGone = std::move(whenGone)](const AccessControlReply&) {
            if (whenGone) whenGone();
        });
}

void release(BackgroundAction& owner, Credentials credentials, std::string printerIp,
             std::vector<std::string> guids, bool deleteAfter,
             std::function<bool(std::size_t index, const AccessControlReply&)> onMain,
             std::function<void()> batchDoneOnMain) {
    owner.run(
        std::string(kWorkName) + " release",
        [credentials = std::move(credentials), printerIp = std::move(printerIp), guids = std::move(guids),
         deleteAfter, onMain = std::move(onMain)](const BackgroundAction::Token& token) {
            for (std::size_t i = 0; i < guids.size(); ++i) {
                const auto reply = replyOf([&](const KVACCompletionHandler& completion) {
                    facade().KVACPrintUsernamePasswordPrinterIpFileGuidDeleteAuthenticationComplete(
                        credentials.server, credentials.username, credentials.password, printerIp, guids[i],
                        deleteAfter, completion);
                });
                bool goOn = false;
                // The step runs on the main thread while this worker waits.
                token.send([&] { goOn = onMain(i, reply); });
                if (!goOn) break;
            }
            return true;
        },
        [batchDoneOnMain = std::move(batchDoneOnMain)](bool) { batchDoneOnMain(); });
}

bool isIdle() {
    const auto inFlight = BackgroundAction::workInFlight();
    return std::none_of(inFlight.begin(), inFlight.end(),
                        [](const std::string& name) { return name.rfind(kWorkName, 0) == 0; });
}

}  // namespace lumora::accesscontrol
