#pragma once

#include <string>

#include "Platform/CloudStorage/Dropbox/DropboxMetadata.h"
#include "Platform/Foundation/Error.h"

namespace platform {

class DropboxRestClient;
class DropboxSession;

// The error domain of the Dropbox client's failures; the code is the HTTP
// status, or one of the negative codes below.
inline constexpr const char* kDropboxErrorDomain = "dropbox.com";
inline constexpr int kDropboxErrorTransport = -1;  // no reply: network, TLS, timeout
inline constexpr int kDropboxErrorFile = -2;       // the destination cannot be written
inline constexpr int kDropboxErrorShortBody = -3;  // the body ended before its size
inline constexpr int kDropboxErrorMalformed = -4;  // a reply that is not the expected JSON

// The reports of a file client, all on the main thread. Defaults ignore.
class DropboxRestClientDelegate {
public:
    virtual ~DropboxRestClientDelegate() = default;
    virtual void restClientLoadedMetadata(DropboxRestClient&, const DropboxMetadataPtr&) {}
    virtual void restClientMetadataUnchangedAtPath(DropboxRestClient&, const std::string&) {}
    virtual void restClientLoadMetadataFailedWithError(DropboxRestClient&, const Error&) {}
    virtual void restClientLoadedFile(DropboxRestClient&, const std::string& /*destPath*/,
                                      const std::string& /*contentType*/, const DropboxMetadataPtr&) {}
    virtual void restClientLoadProgress(DropboxRestClient&, double /*fraction*/,
                                        const std::string& /*destPath*/) {}
    virtual void restClientLoadFileFailedWithError(DropboxRestClient&, const Error&) {}
    virtual void restClientLoadedThumbnail(DropboxRestClient&, const std::string& /*destPath*/,
                                           const DropboxMetadataPtr&) {}
    // The path is the item's whose thumbnail failed (the first version's
    // error carried it).
    virtual void restClientLoadThumbnailFailedWithError(DropboxRestClient&, const Error&,
                                                        const std::string& /*path*/) {}
};

// The session's report: the service refused the stored credentials.
class DropboxSessionDelegate {
public:
    virtual ~DropboxSessionDelegate() = default;
    virtual void sessionDidReceiveAuthorizationFailure(DropboxSession&, const std::string& /*userId*/) {}
};

}  // namespace platform
