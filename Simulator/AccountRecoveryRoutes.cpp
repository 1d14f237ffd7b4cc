// The simulated service's side of the account recoveries: tag renewal (a new
// tag is issued, and becomes the account's only once rolled over) and the
// PIN migration (the PIN tag must be the MD5 of the account's e-mail).
#include "Simulator/AccountRecoveryRoutes.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>

#include "Simulator/CloudSimulator.h"

namespace lumora::sim {
namespace {

constexpr int kInfoNewUserTag = 11;

// Tags issued by a renewal and not yet rolled over: new tag -> old tag.
struct RenewalState {
    // Guards pending and issued only; accounts have the lock in CloudState. The two are taken one
    // after the other and not nested: renew takes the account lock first and rollover this one
    // first, so holding both could deadlock.
    std::mutex mutex;
    std::map<std::string, std::string> pending;
    int issued = 0;
};

// Each byte becomes two upper-case digits, with a leading zero where needed: 10 gives "0A". The 16
// bytes of an MD5 make 32 characters, and the buffer of three holds two digits and the terminator.
std::string md5UpperHex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string out;
    char hex[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02X", digest[i]);
        out += hex;
    }
    return out;
}

SimReply cloudReply(int httpStatus, int cloudStatus, std::vector<std::pair<int, std::string>> infoTags = {}) {
    return SimReply::cloudStatus(httpStatus, cloudStatus, {}, std::move(infoTags));
}

// The account keeps its old tag here; only rollover moves it. Renewing twice leaves two tags
// pending for the same old one, for example "renewed-1" and "renewed-2".
SimReply renew(const SimRequest& request, CloudState& state, RenewalState& renewals) {
    const auto tag = request.header("X-Lumora-UserTag").value_or("");
    {
        std::lock_guard lock(state.mutex);
        if (state.accountsByTag.count(tag) == 0) return cloudReply(403, kStatusUnauthorized);
    }
    std::lock_guard lock(renewals.mutex);
    const std::string fresh = "renewed-" + std::to_string(++renewals.issued);
    renewals.pending[fresh] = tag;
    return cloudReply(201, kStatusOk, {{kInfoNewUserTag, fresh}});
}

SimReply rollover(const SimRequest& request, CloudState& state, RenewalState& renewals) {
    const auto tag = request.header("X-Lumora-UserTag").value_or("");
    const std::string prefix = "usertag=";
    if (request.body.rfind(prefix, 0) != 0) return cloudReply(400, kStatusRequestInvalid);
    const std::string fresh = request.body.substr(prefix.size());
    {
        std::lock_guard lock(renewals.mutex);
        auto it = renewals.pending.find(fresh);
        // A new tag is accepted only from the account it was issued to, so the request must still
        // carry the old tag in its header.
        if (it == renewals.pending.end() || it->second != tag) return cloudReply(400, kStatusRequestInvalid);
        // Removing the entry makes the new tag good for one rollover; sending the same request
        // again is answered 400.
        renewals.pending.erase(it);
    }
    std::lock_guard lock(state.mutex);
    auto account = state.accountsByTag.find(tag);
    if (account == state.accountsByTag.end()) return cloudReply(403, kStatusUnauthorized);
    // The copy is taken before the erase, which ends the iterator's validity. The map's key and
    // the account's own userTag must change together.
    SimAccount moved = account->second;
    moved.userTag = fresh;
    state.accountsByTag.erase(account);
    state.accountsByTag[fresh] = moved;
    return cloudReply(200, kStatusOk);
}

// The PIN is replaced only after the headers, the account and the PIN tag have all passed. An
// unknown account is answered 404 here, not 403 as in the renewal.
SimReply migrate(const SimRequest& request, CloudState& state) {
    const auto tag = request.header("X-Lumora-UserTag").value_or("");
    const auto pinTag = request.header("X-Lumora-PINTag");
    const auto newPin = request.header("X-Lumora-NewPIN");
    if (!pinTag || !newPin || newPin->empty()) return cloudReply(400, kStatusRequestInvalid);
    std::lock_guard lock(state.mutex);
    auto account = state.accountsByTag.find(tag);
    if (account == state.accountsByTag.end()) return cloudReply(404, kStatusUnauthorized);
    // The comparison is exact, so a digest in lower-case digits is refused.
    if (*pinTag != md5UpperHex(account->second.email)) return cloudReply(403, kStatusUnauthorized);
    account->second.pin = *newPin;
    return cloudReply(200, kStatusOk);
}

}  // namespace

void installAccountRecoveryRoutes(CloudSimulator& simulator) {
    // The handlers share ownership, so the pending tags live as long as the routes do. One state
    // serves all three addresses: a tag renewed under "/ppl" can be rolled over under "/gd".
    auto renewals = std::make_shared<RenewalState>();
    for (const std::string base : {"", "/ppl", "/gd"}) {
        simulator.addRoute("PUT", base + "/auth/renew/",
                           [renewals](const SimRequest& r, CloudState& s) { return renew(r, s, *renewals); });
        simulator.addRoute("POST", base + "/auth/rollover/", [renewals](const SimRequest& r, CloudState& s) {
            return rollover(r, s, *renewals);
        });
        simulator.addRoute("POST", base + "/auth/migration/", migrate);
    }
}

}  // namespace lumora::sim
