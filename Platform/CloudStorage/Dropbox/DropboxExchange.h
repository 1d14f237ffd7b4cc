#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"

namespace platform {

// One HTTP exchange with the Dropbox service, synchronous on the calling
// (worker) thread. The access token goes only into the Authorization header
// and is never logged.
struct DropboxCall {
    std::string url{};
    std::string bearer{};                          // empty: no Authorization header
    std::string contentType{};                     // of the body; empty: no body header
    std::string body{};                            // sent as a POST body (POST always)
    std::string apiArg{};                          // "Dropbox-API-Arg": JSON with non-ASCII escaped
    const std::atomic<bool>* cancelled = nullptr;  // checked while it runs
    long timeoutSeconds = 0;  // the whole exchange; 0: none (a stall gives up after 60 s)
    // The body is the file whose size "Dropbox-API-Result" states, and must
    // hold that many bytes; false for a thumbnail, a picture of its own
    // beside the file's metadata.
    bool bodyIsTheStatedFile = true;
};

struct DropboxReply {
    long status = 0;
    std::string body{};       // JSON replies and error bodies (capped)
    std::string apiResult{};  // "Dropbox-API-Result" of a content call
    std::string contentType{};
    std::optional<Error> error{};  // transport, file or short body
    bool cancelled = false;
};

// A JSON (or form) call: the reply body is kept whole up to a cap.
DropboxReply performDropboxCall(const DropboxCall& call);

// A content call whose 200 body streams into `destination` through a
// temporary file beside it, in bounded memory: the file appears only when
// the whole body arrived (its announced length, and `expectedBytes` when
// known); a failed, cancelled or short transfer leaves nothing behind.
// `progress` gets fractions 0..1 now and then on the calling thread.
DropboxReply performDropboxDownload(const DropboxCall& call, const std::filesystem::path& destination,
                                    std::optional<std::int64_t> expectedBytes,
                                    const std::function<void(double)>& progress);

// Percent-encoding of a form value or query value (RFC 3986 unreserved kept).
std::string dropboxFormEncode(const std::string& value);
}  // namespace platform
