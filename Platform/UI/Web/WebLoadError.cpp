/*
 * Turns the browser's network error text into an Error of the UrlConnection domain. An exact name
 * in the table decides first, then two name prefixes cover whole families, and what matches
 * neither stays unknown.
 */
#include <string>

#include "Platform/Net/UrlConnection.h"
#include "Platform/UI/Web/WebPage.h"

namespace platform {

namespace {

// These codes are returned under UrlConnection::kErrorDomain beside its own, so their values must
// stay distinct from those.
constexpr int kLoadErrorFileDoesNotExist = -1100;
constexpr int kLoadErrorNoPermission = -1102;
constexpr int kLoadErrorNotConnected = -1009;

}  // namespace

Error webLoadError(const std::string& text) {
    struct Entry {
        const char* name;
        int code;
    };
    static const Entry table[] = {
        {"net::ERR_ABORTED", UrlConnection::kErrorCancelled},
        {"net::ERR_CONNECTION_REFUSED", UrlConnection::kErrorCannotConnectToHost},
        {"net::ERR_CONNECTION_FAILED", UrlConnection::kErrorCannotConnectToHost},
        {"net::ERR_ADDRESS_UNREACHABLE", UrlConnection::kErrorCannotConnectToHost},
        {"net::ERR_UNSAFE_PORT", UrlConnection::kErrorCannotConnectToHost},
        {"net::ERR_NAME_NOT_RESOLVED", UrlConnection::kErrorCannotFindHost},
        {"net::ERR_NAME_RESOLUTION_FAILED", UrlConnection::kErrorCannotFindHost},
        {"net::ERR_TIMED_OUT", UrlConnection::kErrorTimedOut},
        {"net::ERR_CONNECTION_TIMED_OUT", UrlConnection::kErrorTimedOut},
        {"net::ERR_CONNECTION_RESET", UrlConnection::kErrorNetworkConnectionLost},
        {"net::ERR_CONNECTION_CLOSED", UrlConnection::kErrorNetworkConnectionLost},
        {"net::ERR_EMPTY_RESPONSE", UrlConnection::kErrorNetworkConnectionLost},
        {"net::ERR_INTERNET_DISCONNECTED", kLoadErrorNotConnected},
        {"net::ERR_FILE_NOT_FOUND", kLoadErrorFileDoesNotExist},
        {"net::ERR_ACCESS_DENIED", kLoadErrorNoPermission},
        {"net::ERR_INVALID_URL", UrlConnection::kErrorBadUrl},
        {"net::ERR_UNKNOWN_URL_SCHEME", UrlConnection::kErrorUnsupportedUrl},
        {"net::ERR_DISALLOWED_URL_SCHEME", UrlConnection::kErrorUnsupportedUrl},
    };
    // Unknown also means "not matched yet" to the prefix checks below, so a table row mapped to it
    // would not stop them.
    int code = UrlConnection::kErrorUnknown;
    for (const auto& e : table) {
        // Whole text, case included; with a name listed twice, the later row would win.
        if (text == e.name) code = e.code;
    }
    // rfind from position 0 matches only at the start: "net::ERR_CERT_DATE_INVALID" has no row, so
    // it becomes kErrorServerCertificateUntrusted here.
    if (code == UrlConnection::kErrorUnknown && text.rfind("net::ERR_CERT_", 0) == 0)
        code = UrlConnection::kErrorServerCertificateUntrusted;
    if (code == UrlConnection::kErrorUnknown && text.rfind("net::ERR_SSL_", 0) == 0)
        code = UrlConnection::kErrorSecureConnectionFailed;
    // The text goes along unchanged, so an unknown code still tells which error it was.
    return Error{UrlConnection::kErrorDomain, code, text};
}

}  // namespace platform
