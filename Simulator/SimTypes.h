#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/AsciiText.h"
#include "Platform/Runtime/Clock.h"

namespace lumora::sim {

// One request as the simulator received it (kept in its log).
struct SimRequest {
    std::string method;
    std::string path;
    // The request target as sent (path still percent-encoded, and query).
    std::string target;
    std::string query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first value of a header, the name compared without regard to case.
    std::optional<std::string> header(const std::string& name) const;
};

// A secure queue named in a reply header ("/response/header/general/secure/item").
struct SimSecureItem {
    std::string serviceId;
    std::string host;
    std::string name;
};

// The "/response/header" values of a cloud reply.
struct CloudHeader {
    int statusCode = 0;
    int severity = 0;
    std::optional<std::string> message;
    std::string queryTime = "0";
    std::string version = "1.0";
    // Information tags (type, data) in "/response/header/general/info".
    std::vector<std::pair<int, std::string>> infoTags;
    // The directory's secure queues; a header without them leaves the
    // queues the application knows as they are.
    std::vector<SimSecureItem> secureItems = {};
};

// What a route answers. With `cloudEnvelope` the body is wrapped as a cloud
// reply: <response><header .../>body</response>.
struct SimReply {
    int status = 200;
    std::string contentType = "text/xml; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool cloudEnvelope = false;
    CloudHeader header;
    // The answer leaves only after this long on the Runtime clock (a stop
    // cuts the wait short).
    std::optional<platform::Duration> answerAfter;
    // No answer: the status line and the body's length go out, then the
    // connection closes (the body must not be empty).
    bool closesConnection = false;

    static SimReply cloud(std::string bodyXml, CloudHeader header = {});
    static SimReply raw(int status, std::string body, std::string contentType = "application/octet-stream");
    // A cloud reply with that HTTP status, cloud status and info tags.
    static SimReply cloudStatus(int httpStatus, int cloudStatus, std::string bodyXml = {},
                                std::vector<std::pair<int, std::string>> infoTags = {});
    // HTTP 404 with the cloud status 3 and the message "Not found": what the
    // service answers for a directory, service or settings it does not know.
    static SimReply cloudNotFound();
};

// A fault for the next request(s) to a path (matched by prefix).
struct SimFault {
    // Waits this long on the Runtime clock before answering.
    std::optional<platform::Duration> delay;
    // Never answers until releaseStalls() or stop().
    bool stall = false;
    // Announces the whole body, sends this many bytes of it, then drops the
    // connection.
    std::optional<std::size_t> dropAfterBytes;
    // Announces the whole body and sends it in pieces of this many bytes,
    // waiting `trickleInterval` on the Runtime clock before each piece.
    std::optional<std::size_t> tricklePiece;
    platform::Duration trickleInterval{};
    std::optional<int> httpStatus;
    // The service fails before doing anything: the route does not run (no
    // job is created, closed or changed) and the answer is `httpStatus`
    // with a cloud reply holding only its header (`cloudStatus`).
    bool failsBeforeRoute = false;
    // Replaces the body (malformed XML and the like).
    std::optional<std::string> body;
    // Cuts the body to this length (a complete HTTP reply holding a
    // truncated document).
    std::optional<std::size_t> truncateBodyAt;
    // Cloud status, severity and message in the reply header.
    std::optional<int> cloudStatus;
    std::optional<int> cloudSeverity;
    std::optional<std::string> cloudMessage;
    // How many matching requests it applies to.
    int times = 1;

    static SimFault delayed(platform::Duration d);
    static SimFault stalling();
    static SimFault droppingAfter(std::size_t bytes);
    static SimFault trickling(std::size_t pieceBytes, platform::Duration interval);
    static SimFault status(int httpStatus);
    // A server error that left the service as it was (failsBeforeRoute).
    static SimFault serverError(int httpStatus, int cloudStatus);
    static SimFault replacingBody(std::string body);
    static SimFault truncatedAt(std::size_t length);
    static SimFault cloud(int status, int severity, std::optional<std::string> message = std::nullopt);
};

// Cloud status codes of the replies' headers.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusUnauthorized = 1;
inline constexpr int kStatusServerError = 3;
inline constexpr int kStatusNotFound = 4;
inline constexpr int kStatusRequestInvalid = 7;
inline constexpr int kStatusNeedsActivation = 10;
inline constexpr int kStatusNotAllowed = 12;

// Whether a path is an enterprise server's ("/gd/..."), whose replies speak
// for its enterprise directories only.
inline bool isEnterprisePath(const std::string& path) {
    return path.rfind("/gd/", 0) == 0;
}

// The value of `key` in a query or form body ("a=b&c=d"), as sent; empty
// when absent.
std::string queryValue(const std::string& query, const std::string& key);
// The value of one cookie a request carries ("Cookie" field); empty when
// absent.
std::string requestCookie(const SimRequest& request, const std::string& name);
// Percent escapes decoded as the application decodes them.
using platform::percentDecoded;

// The text of a cloud reply document.
std::string renderCloudReply(const CloudHeader& header, const std::string& bodyXml);
// Escapes text for XML element content and attribute values.
std::string xmlEscape(const std::string& text);
// Every byte but letters, digits and "-_.~" as a percent escape: for values
// the application URL-decodes, and for a value placed in a URL.
std::string percentEncoded(const std::string& text);

}  // namespace lumora::sim
