/*
 * Picks the service facade to work with, the shell's or else the shared one, and keeps a
 * listener's registration there paired.
 */
#include "App/Shell/ServiceAccess.h"

#include "App/SecureStore/KeychainAppService.h"
#include "App/Shell/KV_LumoraAppDelegate.h"
#include "Services/Facade/KVLumoraService.h"

namespace lumora {

KVLumoraService& appService() {
    auto shell = KV_LumoraAppDelegate::instance();
    return shell ? shell->service() : KVLumoraService::sharedKVLumoraService();
}

bool isAtLeastOneServiceEnabled() {
    if (auto shell = KV_LumoraAppDelegate::instance()) return shell->isAtLeastOneServiceEnabled();
    return !appService().GetDirectoriesForSearch().empty() || KeychainAppService::isKVACEnabled();
}

void FacadeListening::start(const std::shared_ptr<KVLumoraServiceProtocol>& listener) {
    // Starting twice adds the listener once, and a null listener leaves the flag off, so a later
    // stop does nothing.
    if (listening_ || !listener) return;
    appService().addDelegate(listener);
    listening_ = true;
}

void FacadeListening::stop(const KVLumoraServiceProtocol* listener) {
    if (!listening_) return;
    appService().deleteDelegate(listener);
    listening_ = false;
}

}  // namespace lumora
