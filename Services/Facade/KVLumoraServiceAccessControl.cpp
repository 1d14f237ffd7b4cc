// The facade's access-control operations: no queue, no task; the request
// runs on the caller's thread.
#include "Services/Facade/KVLumoraService.h"

namespace lumora {

void KVLumoraService::KVACAuthenticateUsernamePasswordAuthenticationComplete(
    const std::string& server, const std::string& username, const std::string& password,
    const KVACCompletionHandler& completion) {
    // The accessor lives on the stack for this one call, which is enough because the completion
    // has been called by the time its method returns.
    KVACAccessor accessor;
    accessor.authenticateUsernamePasswordAuthenticationComplete(server, username, password, completion);
}

void KVLumoraService::KVACPrintUsernamePasswordPrinterIpFileGuidDeleteAuthenticationComplete(
    const std::string& server, const std::string& username, const std::string& password,
    const std::string& printerIp, const std::string& fileGuid, bool deleteAfterPrinting,
    const KVACCompletionHandler& completion) {
    // Each call makes its own accessor, so nothing of a previous sign-in carries over here: the
    // user name and password are passed again with every release.
    KVACAccessor accessor;
    accessor.printUsernamePasswordPrinterIpFileGuidDeleteAuthenticationComplete(
        server, username, password, printerIp, fileGuid, deleteAfterPrinting, completion);
}

}  // namespace lumora
