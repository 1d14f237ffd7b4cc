/*
 * Passes the mail client's progress, finished part and errors to the parts screen as closures
 * given to the inherited post. Shared fetch state decides whether progress and a finished part
 * still go out.
 */
#include "Email/Message/PartsMailRelay.h"

#include <optional>

#include "Email/Message/EmailPluginMessagePartsViewController.h"
#include "Sources/Model/LMFileManager.h"

namespace lumora {

void PartsMailRelay::percentUpdate(int percent) {
    // Read before posting, so a cancel that comes later does not hold back an update already
    // posted.
    if (state_->isCancelled.load()) return;
    post([percent](EmailPluginMessagePartsViewController& screen) { screen.percentUpdateMT(percent); });
}

void PartsMailRelay::downloadComplete(const std::filesystem::path& file,
                                      std::shared_ptr<EmailAttachment> part) {
    if (state_->isCancelled.load()) {
        // The screen left while the part came: nobody previews it.
        if (!file.empty()) LMFileManager::discardDownloadFolder(file);
        return;
    }
    // An empty path means no file came; the screen then gets an absent address.
    std::optional<std::filesystem::path> address;
    if (!file.empty()) address = file;
    post([address, part](EmailPluginMessagePartsViewController& screen) {
        screen.downloadCompleteMT(address, part);
    });
}

void PartsMailRelay::messageError(const std::string& text) {
    post([text](EmailPluginMessagePartsViewController& screen) { screen.showError(text); });
}

}  // namespace lumora
