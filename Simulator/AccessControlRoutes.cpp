// The simulated access-control print server's side of the file list and the
// release. A refused sign-in answers 401 with a short HTML page, as a web
// server in front of the service does; a fault inside the service answers
// 500 with the exception's text.
#include "Simulator/AccessControlRoutes.h"

#include <httplib.h>

#include "Simulator/CloudSimulator.h"

namespace lumora::sim {
namespace {

// A release the server took is answered with this document; the release
// screen knows success by its length of 192 bytes.
constexpr std::string_view kReleasedReply =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<SendFileResponse xmlns=\"http://tempuri.org/\"><SendFileResult><Status>0</Status>"
    "<Message>Sent for printing</Message></SendFileResult></SendFileResponse>";
// Changing the text's length stops the build here, rather than leaving a reply that the screen no
// longer takes for a success.
static_assert(kReleasedReply.size() == 192);

SimReply unauthorized() {
    SimReply reply = SimReply::raw(401,
                                   "<html><body><h1>401 - Unauthorized: Access is denied due to invalid "
                                   "credentials.</h1></body></html>",
                                   "text/html");
    // HTTP requires a 401 to name the scheme to sign in with, so the challenge travels with the
    // page.
    reply.headers.emplace_back("WWW-Authenticate", "Basic realm=\"dpr\"");
    return reply;
}

SimReply serviceFault(const std::string& message) {
    return SimReply::raw(500, "System.ArgumentException: " + message, "text/plain; charset=utf-8");
}

// Whether the request carries the Basic authorization of the server's user.
bool isAuthorized(const SimRequest& request, const SimAccessControl& server) {
    // The helper returns a header's name and value; false picks "Authorization" over
    // "Proxy-Authorization". Only the value is compared, character for character and with its
    // scheme word, so an absent header or a differently written scheme is refused.
    const auto expected = httplib::make_basic_authentication_header(server.username, server.password, false);
    const auto sent = request.header("Authorization");
    return sent && *sent == expected.second;
}

// The fields are free texts from the test, so each is escaped before it goes between tags. With no
// held files the reply is still a whole document with an empty Files element.
std::string fileListXml(const std::vector<SimHeldFile>& files) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Files>";
    for (const auto& f : files) {
        xml += "<File><Guid>" + xmlEscape(f.guid) + "</Guid><JobName>" + xmlEscape(f.jobName) +
               "</JobName><ApplicationName>" + xmlEscape(f.applicationName) +
               "</ApplicationName><TotalPages>" + xmlEscape(f.totalPages) + "</TotalPages><Size>" +
               xmlEscape(f.size) + "</Size><SubmittedDate>" + xmlEscape(f.submittedDate) +
               "</SubmittedDate></File>";
    }
    return xml + "</Files>";
}

// The caller holds the state's lock. All checks come before the first change, so a refused release
// leaves both the held files and the recorded releases as they were.
SimReply release(const SimRequest& request, SimAccessControl& server) {
    const auto type = request.header("Content-Type");
    // Only the start of the type is compared, so "application/x-www-form-urlencoded;
    // charset=utf-8" passes too.
    if (!type || type->rfind("application/x-www-form-urlencoded", 0) != 0) {
        return serviceFault("The request is not a form.");
    }
    httplib::Params form;
    httplib::detail::parse_query_text(request.body, form);
    auto field = [&form](const char* name) -> std::optional<std::string> {
        // A field sent twice counts as missing, just like one not sent, because it would be
        // unclear which value is meant.
        if (form.count(name) != 1) return std::nullopt;
        return form.find(name)->second;
    };
    const auto printerIp = field("ipaddress");
    const auto guid = field("guid");
    const auto deleteFlag = field("delete");
    // An empty address is refused here, while an empty guid goes on to the lookup. The flag must
    // be exactly "0" or "1"; "true" is a fault.
    if (!printerIp || printerIp->empty() || !guid || !deleteFlag ||
        (*deleteFlag != "0" && *deleteFlag != "1")) {
        return serviceFault("Missing or invalid parameter.");
    }
    auto held = std::find_if(server.heldFiles.begin(), server.heldFiles.end(),
                             [&](const SimHeldFile& f) { return f.guid == *guid; });
    if (held == server.heldFiles.end()) return serviceFault("Unknown file.");
    // This comes after the lookup, so a refused guid that is not held is answered as unknown. A
    // refused file stays held and can be asked for again.
    if (std::find(server.refusedGuids.begin(), server.refusedGuids.end(), *guid) !=
        server.refusedGuids.end()) {
        return serviceFault("The printer did not take the file.");
    }
    const bool deleted = *deleteFlag == "1";
    // With "0" the file stays in the list and can be released again, each time adding a record;
    // with "1" it goes. The iterator is still valid here because heldFiles has not changed since
    // the search.
    server.releases.push_back(SimRelease{*printerIp, *guid, deleted});
    if (deleted) server.heldFiles.erase(held);
    return SimReply::raw(200, std::string(kReleasedReply), "text/xml; charset=utf-8");
}

}  // namespace

void installAccessControlRoutes(CloudSimulator& simulator) {
    simulator.addRoute("POST", "/dpr/dpr.asmx/GetFiles", [](const SimRequest& request, CloudState& state) {
        std::lock_guard lock(state.mutex);
        if (!isAuthorized(request, state.accessControl)) return unauthorized();
        return SimReply::raw(200, fileListXml(state.accessControl.heldFiles), "text/xml; charset=utf-8");
    });
    simulator.addRoute("POST", "/dpr/dpr.asmx/SendFile", [](const SimRequest& request, CloudState& state) {
        std::lock_guard lock(state.mutex);
        if (!isAuthorized(request, state.accessControl)) return unauthorized();
        return release(request, state.accessControl);
    });
}

}  // namespace lumora::sim
