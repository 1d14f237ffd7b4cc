/*
 * Adapts Dropbox calls to the shared cloud transfer code: a DropboxCall becomes a CloudCall, the
 * transfer runs on the calling thread, and the CloudReply is turned back into a DropboxReply.
 * Plain calls and downloads share both conversions and differ only in the transfer function and
 * the progress adapter.
 */
#include "Platform/CloudStorage/Dropbox/DropboxExchange.h"

#include <nlohmann/json.hpp>

#include "Platform/CloudStorage/Dropbox/DropboxDelegates.h"
#include "Platform/CloudStorage/Transfer/CloudTransfer.h"

namespace platform {

namespace {

// Errors of the transfer pass through with their codes unchanged, so the two sets of numbers must
// agree; a mismatch stops the build.
static_assert(kDropboxErrorTransport == kCloudTransferErrorTransport &&
              kDropboxErrorFile == kCloudTransferErrorFile &&
              kDropboxErrorShortBody == kCloudTransferErrorShortBody);

// The cancel flag is passed on as a pointer, so it must stay alive until the call returns.
CloudCall cloudCallFor(const DropboxCall& call) {
    CloudCall out;
    out.url = call.url;
    if (!call.bearer.empty()) out.headers.push_back("Authorization: Bearer " + call.bearer);
    if (!call.apiArg.empty()) out.headers.push_back("Dropbox-API-Arg: " + call.apiArg);
    out.contentType = call.contentType;
    out.body = call.body;
    out.keepHeaders = {"dropbox-api-result"};
    // The file's size, as the service states it before the body: what a
    // complete download must hold.
    if (call.bodyIsTheStatedFile) {
        // A header value of {"size": 1200} gives 1200. Broken JSON, a missing size or one written
        // as a string gives no size instead of throwing.
        out.sizeFromHeader = [](const std::string&, const std::string& value) -> std::optional<std::int64_t> {
            const auto result = nlohmann::json::parse(value, nullptr, false);
            if (result.is_object() && result.contains("size") && result["size"].is_number_integer())
                return result["size"].get<std::int64_t>();
            return std::nullopt;
        };
    }
    out.cancelled = call.cancelled;
    out.timeoutSeconds = call.timeoutSeconds;
    out.errorDomain = kDropboxErrorDomain;
    return out;
}

// Taken by value so that the body and other strings can be moved out. Without the result header,
// apiResult stays empty.
DropboxReply dropboxReplyFrom(CloudReply reply) {
    DropboxReply out;
    out.status = reply.status;
    out.body = std::move(reply.body);
    if (const auto it = reply.headers.find("dropbox-api-result"); it != reply.headers.end())
        out.apiResult = it->second;
    out.contentType = std::move(reply.contentType);
    out.error = std::move(reply.error);
    out.cancelled = reply.cancelled;
    return out;
}

}  // namespace

DropboxReply performDropboxCall(const DropboxCall& call) {
    return dropboxReplyFrom(performCloudCall(cloudCallFor(call)));
}

DropboxReply performDropboxDownload(const DropboxCall& call, const std::filesystem::path& destination,
                                    std::optional<std::int64_t> expectedBytes,
                                    const std::function<void(double)>& progress) {
    // Stays empty when the caller wants no progress, so an empty callback is never invoked.
    std::function<void(std::int64_t, std::int64_t)> bytes;
    if (progress) {
        bytes = [&progress](std::int64_t received, std::int64_t whole) {
            // Both counts are converted before dividing: 300 of 1200 bytes reports 0.25, where
            // integer division would give 0 until the end.
            progress(static_cast<double>(received) / static_cast<double>(whole));
        };
    }
    return dropboxReplyFrom(performCloudDownload(cloudCallFor(call), destination, expectedBytes, bytes));
}

std::string dropboxFormEncode(const std::string& value) {
    return cloudFormEncode(value);
}

}  // namespace platform
