#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/CloudStorage/Box/BoxItem.h"
#include "Platform/CloudStorage/Box/BoxSession.h"
#include "Platform/Foundation/Error.h"

namespace platform {

// A running request of the Box client. Cancelling sets a flag the transfer
// checks as it runs: it never waits for the client's thread. A cancelled
// request reports nothing more, except a success already under way.
class BoxRequest {
public:
    explicit BoxRequest(std::string itemId) : itemId_(std::move(itemId)) {}
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }
    // The id of the file (or folder) the request is about.
    const std::string& fileId() const { return itemId_; }
    const std::atomic<bool>& cancelledFlag() const { return cancelled_; }

private:
    std::string itemId_;
    std::atomic<bool> cancelled_{false};
};

using BoxRequestPtr = std::shared_ptr<BoxRequest>;

// The Box content client of the service's version 2 interface. Each request
// runs on a thread of the client's own and calls back there, exactly once
// (success or failure) unless cancelled. The access token is renewed first
// when it has expired; a request refused for its token (HTTP 401) renews it
// once and is sent again.
//
// Any thread. The session must outlive the requests.
class BoxClient {
public:
    using Failure = std::function<void(const Error&)>;

    explicit BoxClient(BoxSession& session) : session_(session) {}

    // The folder's details; nothing is reported (its use is the renewal of
    // the access token).
    BoxRequestPtr folderInfo(const std::string& folderId);
    // Every entry of the folder, read page after page, in the service's
    // order, with the "fields" given.
    BoxRequestPtr folderItems(const std::string& folderId, const std::string& fields,
                              std::function<void(std::vector<BoxItemPtr>)> success, Failure failure);
    // The file's content (through the service's redirect) into `destination`,
    // which appears only when complete. `expectedBytes` (when known) is the
    // size a complete file has. Progress: (expected total, received).
    BoxRequestPtr downloadFile(const std::string& fileId, const std::filesystem::path& destination,
                               std::optional<std::int64_t> expectedBytes,
                               std::function<void(const std::string& fileId, std::int64_t total)> success,
                               Failure failure,
                               std::function<void(std::int64_t total, std::int64_t received)> progress);
    // The file's thumbnail of `size` (32 or 64) pixels as a PNG file.
    BoxRequestPtr downloadThumbnail(const std::string& fileId, const std::filesystem::path& destination,
                                    int size, std::function<void(const std::string& fileId)> success,
                                    Failure failure);

    // Requests of every client still running (tests, benchmarks).
    static int runningCount();
    // Entries asked for per listing page.
    static constexpr int kPageSize = 100;

    // Where a file the service names goes inside `folder`: the name made
    // safe (no separators, no "..", no control characters, cut to the file
    // system's limit), so that it stays in that folder.
    static std::filesystem::path destinationIn(const std::filesystem::path& folder,
                                               const std::string& serviceName);

    // An item as the service's JSON describes it; null when it is not one.
    static BoxItemPtr itemFromJson(const std::string& json);

private:
    void run(const BoxRequestPtr& request, std::function<void()> body);

    BoxSession& session_;
};

}  // namespace platform
