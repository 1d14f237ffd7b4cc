// The simulated service's side of the account life cycle and of the
// directory list and full synchronisation.
#include "Simulator/AccountRoutes.h"

#include <openssl/evp.h>

#include <chrono>
#include <optional>

#include "Simulator/CloudSimulator.h"
#include "Simulator/ServiceDetailRoutes.h"

namespace lumora::sim {
namespace {

constexpr int kInfoTagActivated = 10;
constexpr int kInfoTagNeedsActivation = 11;
constexpr int kInfoBudget = 13;
constexpr int kInfoResetDays = 14;

// Gives nothing for empty text, a length that is not a multiple of four, or characters outside the
// alphabet. The result may hold arbitrary bytes.
std::optional<std::string> base64Decoded(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    const int length =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0) return std::nullopt;
    std::size_t size = static_cast<std::size_t>(length);
    // EVP_DecodeBlock counts the padding as decoded zero bytes, so one byte is taken off for each
    // trailing "=". "YTo=" decodes to three bytes, of which the two of "a:" are kept.
    for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) --size;
    out.resize(size);
    return out;
}

// A missing header gives an empty tag, which the handlers then look up like any other, so it ends
// in their answer for an unknown account.
std::string userTagOf(const SimRequest& request) {
    return request.header("X-Lumora-UserTag").value_or("");
}

// "/ppl/auth/create/a%40b.c" -> "a@b.c": what follows the marker.
std::string pathRest(const std::string& path, const std::string& marker) {
    // Searching for the marker instead of cutting a fixed prefix lets one handler serve the bare,
    // "/ppl" and "/gd" addresses. A path without the marker gives an empty text.
    const auto at = path.find(marker);
    return at == std::string::npos ? std::string{} : percentDecoded(path.substr(at + marker.size()));
}

// The mailed link: the template with the code, percent-encoded, in place of
// the marker.
std::string activationLink(const std::string& linkTemplate, const std::string& code) {
    static const std::string kMarker = "%activationCode%";
    const std::string encoded = percentEncoded(code);
    std::string link = linkTemplate;
    // Each occurrence is replaced. The search goes on behind the inserted code, so the loop does
    // not scan its own insertion and comes to an end.
    for (auto at = link.find(kMarker); at != std::string::npos;
         at = link.find(kMarker, at + encoded.size())) {
        link.replace(at, kMarker.size(), encoded);
    }
    return link;
}

// Each call makes a new account, even for an e-mail already signed up: the counter gives "tag-1",
// then "tag-2" if it starts at zero. A request to plain "/auth/" has no create marker and leaves
// the e-mail empty.
SimReply signUp(const SimRequest& request, CloudState& state) {
    std::lock_guard lock(state.mutex);
    SimAccount account;
    account.userTag = "tag-" + std::to_string(++state.issuedUserTags);
    account.email = pathRest(request.path, "/auth/create/");
    account.activated = state.issueActivatedTags;
    state.accountsByTag[account.userTag] = account;
    // The number of the info tag tells the application whether the new user tag is already
    // activated; its value is the user tag in both cases.
    return SimReply::cloudStatus(
        201, kStatusOk, {},
        {{account.activated ? kInfoTagActivated : kInfoTagNeedsActivation, account.userTag}});
}

// Asking again replaces the e-mail, the code and the template, and adds another mail. The
// account's activated flag is left as it is.
SimReply requestActivation(const SimRequest& request, CloudState& state) {
    std::lock_guard lock(state.mutex);
    auto account = state.accountsByTag.find(userTagOf(request));
    if (account == state.accountsByTag.end()) return SimReply::cloudStatus(403, kStatusUnauthorized);
    const std::string email = pathRest(request.path, "/auth/activate/");
    // This check stands before the first change, so an address without "@" leaves the account
    // untouched and sends no mail.
    if (email.find('@') == std::string::npos) return SimReply::cloudStatus(403, kStatusNotAllowed);
    account->second.email = email;
    // A test can fix the code through mailedActivationCode; otherwise it follows from the tag, so
    // "tag-1" gets "code-tag-1".
    account->second.activationCode =
        state.mailedActivationCode.empty() ? "code-" + account->first : state.mailedActivationCode;
    // The template arrives percent-encoded as a query value. It must be decoded before
    // activationLink can find the marker in it.
    account->second.verificationTemplate = percentDecoded(queryValue(request.query, "verificationTemplate"));
    state.mails.push_back(
        {email, account->second.activationCode,
         activationLink(account->second.verificationTemplate, account->second.activationCode)});
    return SimReply::cloudStatus(200, kStatusOk);
}

// The tag and the code come as base64 of "tag:code" making up the whole Authorization value, with
// no scheme word in front. X-Lumora-UserTag is not read here.
SimReply activate(const SimRequest& request, CloudState& state) {
    const auto credentials = base64Decoded(request.header("Authorization").value_or(""));
    // Text that could not be decoded is treated like text without a colon, so one check covers
    // both.
    const auto colon = credentials ? credentials->find(':') : std::string::npos;
    if (colon == std::string::npos) return SimReply::cloudStatus(400, kStatusRequestInvalid);
    // The split is at the first colon: a code may contain further colons, a tag may not.
    const std::string tag = credentials->substr(0, colon);
    const std::string code = credentials->substr(colon + 1);
    std::lock_guard lock(state.mutex);
    auto account = state.accountsByTag.find(tag);
    // An account that has not asked for activation has an empty code. Without the check for that,
    // "tag-1:" with nothing after the colon would activate it.
    if (account == state.accountsByTag.end() || account->second.activationCode.empty() ||
        account->second.activationCode != code) {
        return SimReply::cloudStatus(403, kStatusUnauthorized);
    }
    // The code is kept, so activating a second time with the same code succeeds as well.
    account->second.activated = true;
    return SimReply::cloudStatus(200, kStatusOk);
}

// Tells an unknown tag (403) from a known one still waiting for activation (401), so the two cases
// can be handled differently.
SimReply check(const SimRequest& request, CloudState& state) {
    std::lock_guard lock(state.mutex);
    auto account = state.accountsByTag.find(userTagOf(request));
    if (account == state.accountsByTag.end()) return SimReply::cloudStatus(403, kStatusUnauthorized);
    return account->second.activated ? SimReply::cloudStatus(200, kStatusOk)
                                     : SimReply::cloudStatus(401, kStatusNeedsActivation);
}

// The directory's nearest location: its name, description, place and links.
std::string nearbyXml(const SimDirectory& d) {
    // Display name, latitude and longitude are left out when empty instead of being written as
    // empty elements; the distance is always written.
    std::string xml = "<service><name>" + xmlEscape(d.nearbyName) + "</name>";
    if (!d.nearbyDisplay.empty()) xml += "<display>" + xmlEscape(d.nearbyDisplay) + "</display>";
    xml += "<geolocation>";
    if (!d.nearbyLatitude.empty()) xml += "<latitude>" + xmlEscape(d.nearbyLatitude) + "</latitude>";
    if (!d.nearbyLongitude.empty()) xml += "<longitude>" + xmlEscape(d.nearbyLongitude) + "</longitude>";
    return xml + "<distance>" + xmlEscape(d.nearbyDistance) + "</distance></geolocation>" +
           linksXml(d.nearbyLinks) + "</service>";
}

std::string disclaimerXml(const SimDisclaimer& disclaimer) {
    std::string xml = "<disclaimer><title>" + xmlEscape(disclaimer.title) + "</title><text>" +
                      xmlEscape(disclaimer.text) + "</text>";
    // The application URL-decodes the link's target.
    if (!disclaimer.linkUrl.empty()) {
        // The order matters: percent-encoding first, XML escaping last, since the reader undoes
        // the XML layer before it decodes the address.
        xml += "<link to=\"" + xmlEscape(percentEncoded(disclaimer.linkUrl)) + "\">" +
               xmlEscape(disclaimer.linkText) + "</link>";
    }
    return xml + "</disclaimer>";
}

// The icon and the nearest location appear only when set, while the containers for capabilities,
// accounts, disclaimers and messages are written even when empty. A contact's purpose also serves
// as its name.
std::string directoryXml(const SimDirectory& d) {
    std::string xml = "<directory id=\"" + xmlEscape(d.directoryId) + "\" type=\"" + xmlEscape(d.type) +
                      "\" version=\"" + xmlEscape(d.version) + "\" premium=\"" + std::to_string(d.premium) +
                      "\"><name>" + xmlEscape(d.name) + "</name>";
    if (!d.icon.empty()) xml += "<icon>" + xmlEscape(d.icon) + "</icon>";
    if (!d.nearbyName.empty()) xml += nearbyXml(d);
    xml += "<capabilities>";
    for (const auto& [type, value] : d.capabilities) {
        xml += "<capability type=\"" + xmlEscape(type) + "\">" + xmlEscape(value) + "</capability>";
    }
    xml += "</capabilities><accounts>";
    for (const auto& [purpose, email] : d.contacts) {
        xml += "<account purpose=\"" + xmlEscape(purpose) + "\" name=\"" + xmlEscape(purpose) + "\">" +
               xmlEscape(email) + "</account>";
    }
    xml += "</accounts><disclaimers display=\"" + xmlEscape(d.disclaimerDisplay) + "\">";
    for (const auto& disclaimer : d.disclaimers) xml += disclaimerXml(disclaimer);
    xml += "</disclaimers><messages>";
    for (const auto& message : d.messages) xml += "<message>" + xmlEscape(message) + "</message>";
    return xml + "</messages></directory>";
}

// Caller holds the state's lock. An enterprise server ("/gd") lists only
// enterprise directories.
std::string directoryListXml(const SimRequest& request, const CloudState& state) {
    const bool enterprise = isEnterprisePath(request.path);
    std::string xml = "<directories>";
    for (const auto& [id, directory] : state.directories) {
        // The comparison cuts both ways: "/gd" gets only directories of type "ENTERPRISE", and the
        // other addresses get only those of other types. A directory with listed off appears in
        // neither.
        if (directory.listed && enterprise == (directory.type == "ENTERPRISE"))
            xml += directoryXml(directory);
    }
    return xml + "</directories>";
}

SimReply directoryList(const SimRequest& request, CloudState& state) {
    std::lock_guard lock(state.mutex);
    // Being known is enough; an account that is not yet activated gets the list too.
    if (state.accountsByTag.count(userTagOf(request)) == 0)
        return SimReply::cloudStatus(403, kStatusUnauthorized);
    return SimReply::cloudStatus(200, kStatusOk, "<body>" + directoryListXml(request, state) + "</body>");
}

// The services the request names ("services=P-7,P-9", encoded) that the
// service still offers, each as whole as a search lists it: the application
// drops the sections and links a reply leaves out.
std::string servicesXml(const SimRequest& request, const CloudState& state) {
    // The value is decoded before it is split, so an encoded comma separates items too. For
    // "P-7,P-9" the first comma is at 3, the item is "P-7", and the next round starts at 4.
    const std::string list = percentDecoded(queryValue(request.query, "services"));
    std::string xml = "<services>";
    std::size_t pos = 0;
    // Position may equal the length: after a trailing comma substr then gives an empty item, which
    // has no dash and is skipped. An empty list does not enter the loop.
    while (!list.empty() && pos <= list.size()) {
        const auto end = list.find(',', pos);
        const std::string item = list.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // The first dash separates the two ids, so a service id may contain dashes and a directory
        // id may not. Items without a dash, and unknown directories or services, are left out
        // without an error.
        const auto dash = item.find('-');
        if (dash != std::string::npos) {
            const std::string directoryId = item.substr(0, dash);
            const std::string serviceId = item.substr(dash + 1);
            auto directory = state.directories.find(directoryId);
            if (directory != state.directories.end()) {
                for (const auto& service : directory->second.services) {
                    if (service.serviceId == serviceId) xml += serviceXml(directoryId, service);
                }
            }
        }
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return xml + "</services>";
}

// Lists only the jobs of the given user tag. The directory is found by looking for the job's
// service in all directories; if several offer that id the last one visited is used, and if none
// does the attribute is empty.
std::string jobsXml(const std::string& userTag, const CloudState& state) {
    std::string xml = "<jobs>";
    for (const auto& [id, job] : state.jobs) {
        if (job.userTag != userTag) continue;
        std::string directoryId;
        for (const auto& [dirId, directory] : state.directories) {
            for (const auto& service : directory.services) {
                if (service.serviceId == job.serviceId) directoryId = dirId;
            }
        }
        xml += "<job id=\"" + xmlEscape(job.jobId) + "\" directory=\"" + xmlEscape(directoryId) +
               "\" serviceid=\"" + xmlEscape(job.serviceId) + "\"><status><code>" +
               std::to_string(job.state) + "</code></status></job>";
    }
    return xml + "</jobs>";
}

// The lock is held until the reply is built, so directories, services and jobs come from one
// moment. The XML helpers rely on it and do not lock themselves.
SimReply sync(const SimRequest& request, CloudState& state) {
    std::lock_guard lock(state.mutex);
    const std::string tag = userTagOf(request);
    if (state.accountsByTag.count(tag) == 0) return SimReply::cloudStatus(403, kStatusUnauthorized);
    CloudHeader header;
    // Budget and total share one value, divided by a slash: 3 left of 10 is sent as "3/10". The
    // days until the reset go in a tag of their own.
    header.infoTags = {{kInfoBudget, std::to_string(state.recommendationBudget) + "/" +
                                         std::to_string(state.recommendationTotal)},
                       {kInfoResetDays, std::to_string(state.recommendationResetDays)}};
    // Enterprise addresses only. The listed flag is not looked at here, so a directory missing
    // from the list still takes part.
    if (isEnterprisePath(request.path)) {
        for (const auto& [id, directory] : state.directories) {
            if (directory.type == "ENTERPRISE") addSecureItems(directory, header);
        }
    }
    return SimReply::cloud("<body>" + directoryListXml(request, state) + servicesXml(request, state) +
                               jobsXml(tag, state) + "</body>",
                           header);
}

}  // namespace

// The activation address has two meanings by method: GET has the code mailed, POST hands it back.
// Sign-up is reachable with and without "create/" in the path.
void installAccountRoutes(CloudSimulator& simulator) {
    for (const std::string base : {"", "/ppl", "/gd"}) {
        simulator.addRoute("PUT", base + "/auth/", signUp);
        simulator.addRoute("PUT", base + "/auth/create/", signUp);
        simulator.addRoute("GET", base + "/auth/activate/", requestActivation);
        simulator.addRoute("POST", base + "/auth/activate/", activate);
        simulator.addRoute("GET", base + "/auth/check/", check);
        // The list is asked of the public directory only; "/gd/directory/"
        // belongs to the enterprise job settings.
        if (base != "/gd") simulator.addRoute("GET", base + "/directory/", directoryList);
        simulator.addRoute("GET", base + "/sync/", sync);
    }
}

}  // namespace lumora::sim
