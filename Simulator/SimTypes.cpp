/*
 * Builds the replies and faults that routes and tests hand to the simulator, and holds the text
 * helpers for requests and XML. The SimReply factories only fill in fields; a cloud reply stores
 * its body and header separately, and renderCloudReply joins such a pair into one document. The
 * SimFault factories each start from a default fault and set just the fields of one kind of
 * failure. The query and cookie readers return raw, undecoded text.
 */
#include "Simulator/SimTypes.h"

#include <algorithm>
#include <cctype>

namespace lumora::sim {

std::optional<std::string> SimRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        // The sizes are compared first because this form of std::equal reads as many characters
        // from `name` as `key` has. The lambda takes unsigned char since tolower is undefined for
        // other negative values.
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(),
                       [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); })) {
            return value;
        }
    }
    return std::nullopt;
}

// The body is not wrapped yet: the flag marks it for wrapping, so callers can still adjust the
// status or header of the returned reply.
SimReply SimReply::cloud(std::string bodyXml, CloudHeader header) {
    SimReply reply;
    reply.body = std::move(bodyXml);
    reply.cloudEnvelope = true;
    reply.header = std::move(header);
    return reply;
}

// The two codes are independent: `httpStatus` goes on the status line, `cloudStatus` into the XML
// header.
SimReply SimReply::cloudStatus(int httpStatus, int cloudStatus, std::string bodyXml,
                               std::vector<std::pair<int, std::string>> infoTags) {
    CloudHeader header;
    header.statusCode = cloudStatus;
    header.infoTags = std::move(infoTags);
    SimReply reply = cloud(std::move(bodyXml), std::move(header));
    reply.status = httpStatus;
    return reply;
}

SimReply SimReply::cloudNotFound() {
    CloudHeader header;
    header.statusCode = 3;
    header.message = "Not found";
    SimReply reply = cloud("<body/>", std::move(header));
    reply.status = 404;
    return reply;
}

// Leaves cloudEnvelope false, so the body stands for itself and the cloud header fields keep their
// defaults.
SimReply SimReply::raw(int status, std::string body, std::string contentType) {
    SimReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

SimFault SimFault::delayed(platform::Duration d) {
    SimFault f;
    f.delay = d;
    return f;
}

SimFault SimFault::stalling() {
    SimFault f;
    f.stall = true;
    return f;
}

SimFault SimFault::trickling(std::size_t pieceBytes, platform::Duration interval) {
    SimFault f;
    // At least one byte per piece, since pieces of zero bytes would never get through the body.
    f.tricklePiece = std::max<std::size_t>(pieceBytes, 1);
    f.trickleInterval = interval;
    return f;
}

SimFault SimFault::droppingAfter(std::size_t bytes) {
    SimFault f;
    f.dropAfterBytes = bytes;
    return f;
}

// Unlike serverError, this leaves failsBeforeRoute false, so the route's changes to the state are
// not ruled out.
SimFault SimFault::status(int httpStatus) {
    SimFault f;
    f.httpStatus = httpStatus;
    return f;
}

SimFault SimFault::serverError(int httpStatus, int cloudStatus) {
    SimFault f;
    f.httpStatus = httpStatus;
    f.cloudStatus = cloudStatus;
    f.failsBeforeRoute = true;
    return f;
}

// An empty string still sets the optional, which keeps "replace with nothing" apart from "do not
// replace".
SimFault SimFault::replacingBody(std::string body) {
    SimFault f;
    f.body = std::move(body);
    return f;
}

SimFault SimFault::truncatedAt(std::size_t length) {
    SimFault f;
    f.truncateBodyAt = length;
    return f;
}

// Touches only the cloud header values; the HTTP status stays unset, so a failure can be reported
// inside an otherwise normal HTTP reply.
SimFault SimFault::cloud(int status, int severity, std::optional<std::string> message) {
    SimFault f;
    f.cloudStatus = status;
    f.cloudSeverity = severity;
    f.cloudMessage = std::move(message);
    return f;
}

// Escapes both kinds of quotes, so the result fits attributes quoted either way. It works in one
// pass over the input, so its own ampersands are not escaped again; text that is already escaped
// would be, so apply it once.
std::string xmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string percentEncoded(const std::string& text) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    // Reading bytes as unsigned keeps the table index within 0 to 15 for non-ASCII text too.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first, then low: "/" is 47, which gives 2 and 15, so "%2F".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Header texts are escaped here, but `bodyXml` is inserted as it is, so callers must pass
// finished, well-formed markup.
std::string renderCloudReply(const CloudHeader& header, const std::string& bodyXml) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><header querytime=\"" +
                      xmlEscape(header.queryTime) + "\" version=\"" + xmlEscape(header.version) +
                      "\"><status><code>" + std::to_string(header.statusCode) + "</code><severity>" +
                      std::to_string(header.severity) + "</severity>";
    if (header.message) out += "<message>" + xmlEscape(*header.message) + "</message>";
    out += "</status>";
    // The general element appears only when it has something to hold, and the secure element
    // inside it likewise.
    if (!header.infoTags.empty() || !header.secureItems.empty()) {
        out += "<general>";
        for (const auto& [type, data] : header.infoTags) {
            out +=
                "<info><type>" + std::to_string(type) + "</type><data>" + xmlEscape(data) + "</data></info>";
        }
        if (!header.secureItems.empty()) {
            out += "<secure>";
            for (const auto& item : header.secureItems) {
                out += "<item id=\"" + xmlEscape(item.serviceId) + "\" host=\"" + xmlEscape(item.host) +
                       "\">" + xmlEscape(item.name) + "</item>";
            }
            out += "</secure>";
        }
        out += "</general>";
    }
    out += "</header>" + bodyXml + "</response>\n";
    return out;
}

// The first pair with the key wins, and only its first "=" separates: "a=b=c&a=d" gives "b=c" for
// "a". A key without "=" gives the same empty text as an absent one.
std::string queryValue(const std::string& query, const std::string& key) {
    std::size_t pos = 0;
    while (pos <= query.size()) {
        const auto end = query.find('&', pos);
        const std::string pair = query.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        const auto eq = pair.find('=');
        if (pair.substr(0, eq) == key) return eq == std::string::npos ? std::string{} : pair.substr(eq + 1);
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return {};
}

// Reads the first Cookie header only and returns the first match, so "a=1; sid=x=y" gives "x=y"
// for "sid".
std::string requestCookie(const SimRequest& request, const std::string& name) {
    const auto header = request.header("Cookie");
    if (!header) return {};
    std::size_t pos = 0;
    while (pos < header->size()) {
        auto end = header->find(';', pos);
        auto pair = header->substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        while (!pair.empty() && pair.front() == ' ') pair.erase(0, 1);
        // Matching the name with its "=" at the very start keeps "id" from matching "sid=1"; this
        // relies on the leading spaces being removed first.
        if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return {};
}

}  // namespace lumora::sim
