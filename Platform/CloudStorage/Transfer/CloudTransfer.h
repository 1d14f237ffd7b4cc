#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"

namespace platform {

// Failure codes of a cloud-storage transfer (the domain is the caller's);
// an HTTP failure carries its status instead.
inline constexpr int kCloudTransferErrorTransport = -1;  // no reply: network, TLS, timeout
inline constexpr int kCloudTransferErrorFile = -2;       // the destination cannot be written
inline constexpr int kCloudTransferErrorShortBody = -3;  // the body ended before its size

// One HTTP exchange with a cloud-storage service, synchronous on the calling
// (worker) thread. Secrets travel only in the headers given here and are
// never logged.
struct CloudCall {
    std::string url{};
    bool post = true;                    // POST with `body`, else GET
    std::vector<std::string> headers{};  // whole header lines ("Authorization: Bearer ...")
    std::string contentType{};           // of the body; empty: no body header
    std::string body{};
    std::vector<std::string> keepHeaders{};  // reply headers to keep, lower case
    // The size a complete body must have, read from a kept reply header.
    std::function<std::optional<std::int64_t>(const std::string& name, const std::string& value)>
        sizeFromHeader{};
    bool followRedirects = false;  // the final answer counts; credentials stay with the first host
    const std::atomic<bool>* cancelled = nullptr;  // checked while it runs
    long timeoutSeconds = 0;  // the whole exchange; 0: none (a stall gives up after 60 s)
    const char* errorDomain = "cloud";
};

struct CloudReply {
    long status = 0;
    std::string body{};                            // JSON replies and error bodies (capped)
    std::map<std::string, std::string> headers{};  // the kept headers of the final answer
    std::string contentType{};
    std::optional<Error> error{};  // transport, file or short body
    bool cancelled = false;
};

// A JSON (or form) call: the reply body is kept whole up to a cap.
CloudReply performCloudCall(const CloudCall& call);

// A call whose 200 body streams into `destination` through a temporary file
// beside it, in bounded memory: the file appears only when the whole body
// arrived (its announced length, and `expectedBytes` when known); a failed,
// cancelled or short transfer leaves nothing behind. `progress` gets the
// bytes received and the whole (-1 while unknown) now and then on the
// calling thread.
CloudReply performCloudDownload(
    const CloudCall& call, const std::filesystem::path& destination,
    std::optional<std::int64_t> expectedBytes,
    const std::function<void(std::int64_t received, std::int64_t whole)>& progress);

// Percent-encoding of a form value or query value (RFC 3986 unreserved kept).
std::string cloudFormEncode(const std::string& value);

}  // namespace platform
