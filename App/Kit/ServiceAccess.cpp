/*
 * Picks the facade by asking for the shell on each call, and guards a listener's registration with
 * a flag so that adds and removals pair up.
 */
#include "App/Kit/ServiceAccess.h"

#include "App/Kit/ShellServices.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Services/Facade/KVLumoraService.h"

namespace lumora {

KVLumoraService& appService() {
    auto shell = shellServices();
    return shell ? shell->service() : KVLumoraService::sharedKVLumoraService();
}

bool isAtLeastOneServiceEnabled() {
    if (auto shell = shellServices()) return shell->isAtLeastOneServiceEnabled();
    // Without a shell, the keychain is asked only when the directory list is empty.
    return !appService().GetDirectoriesForSearch().empty() || KeychainAppService::isKVACEnabled();
}

void FacadeListening::start(const std::shared_ptr<KVLumoraServiceProtocol>& listener) {
    // A null listener leaves the flag unset, so a later start can still register.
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
