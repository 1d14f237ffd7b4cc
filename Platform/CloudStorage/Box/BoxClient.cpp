/*
 * Runs Box folder and file requests, each on its own detached thread, and hands the caller a
 * request object at once through which it can be cancelled. A call is built by getCall, given its
 * token by authorized and sent by a transfer function; the callbacks then run on the request's
 * thread, and a request found cancelled after its transfer calls neither success nor failure. The
 * thread bodies share ownership of the request but hold the client as a plain pointer, so the
 * client and its session must outlive the running requests, which runningCount counts.
 */
#include "Platform/CloudStorage/Box/BoxClient.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "Platform/CloudStorage/Transfer/CloudTransfer.h"
#include "Platform/Foundation/SafeFileName.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/Runtime/Thread.h"

namespace platform {

namespace {

using Json = nlohmann::json;

// Shared by all clients; atomic because it is raised on the caller's thread and lowered on the
// request threads.
std::atomic<int> gRunning{0};

// A missing or non-string field reads as empty. The contains test has to come first, since
// indexing a const object with an absent key is undefined.
std::string text(const Json& json, const char* name) {
    return json.contains(name) && json[name].is_string() ? json[name].get<std::string>() : std::string();
}

// "2026-03-01T10:20:30-08:00" as seconds since the epoch; 0 when unreadable.
std::int64_t isoSeconds(const std::string& value) {
    std::tm tm{};
    int offsetHours = 0;
    int offsetMinutes = 0;
    char sign = 'Z';
    // The result is the number of fields read: nine with a numeric offset, seven when the text
    // ends in "Z", which leaves both offsets at 0 and the time taken as UTC.
    const int n =
        std::sscanf(value.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                    &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &sign, &offsetHours, &offsetMinutes);
    if (n < 6) return 0;
    // std::tm counts years from 1900 and months from 0, so 2026 becomes 126 and March becomes 2.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // timegm reads the fields as UTC; mktime would apply the device's own time zone.
    std::int64_t seconds = static_cast<std::int64_t>(timegm(&tm));
    const std::int64_t offset = (offsetHours * 60 + offsetMinutes) * 60;
    // A zone ahead of UTC is subtracted, one behind is added: 10:20:30-08:00 has an offset of
    // 28800 seconds and becomes 18:20:30 UTC.
    if (n == 9 && sign == '+') seconds -= offset;
    if (n == 9 && sign == '-') seconds += offset;
    return seconds;
}

BoxItemPtr itemFrom(const Json& json) {
    if (!json.is_object()) return nullptr;
    auto item = std::make_shared<BoxItem>();
    item->id = text(json, "id");
    const auto type = text(json, "type");
    // An entry without an id or of another type yields no item, and folderItems leaves it out of
    // its list.
    if (item->id.empty() || (type != "file" && type != "folder" && type != "web_link")) return nullptr;
    item->kind = type == "folder"     ? BoxItemKind::Folder
                 : type == "web_link" ? BoxItemKind::WebLink
                                      : BoxItemKind::File;
    item->name = text(json, "name");
    if (json.contains("size") && json["size"].is_number_integer())
        item->size = json["size"].get<std::int64_t>();
    item->modifiedAt = isoSeconds(text(json, "modified_at"));
    if (json.contains("parent") && json["parent"].is_object()) {
        auto parent = std::make_shared<BoxItem>();
        parent->kind = BoxItemKind::Folder;
        parent->id = text(json["parent"], "id");
        parent->name = text(json["parent"], "name");
        // A parent without an id is dropped, so item->parent, when set here, has a usable id.
        if (!parent->id.empty()) item->parent = parent;
    }
    if (json.contains("path_collection") && json["path_collection"].is_object() &&
        json["path_collection"].contains("entries") && json["path_collection"]["entries"].is_array()) {
        for (const auto& folder : json["path_collection"]["entries"]) {
            if (folder.is_object())
                item->pathCollection.emplace_back(text(folder, "id"), text(folder, "name"));
        }
    }
    return item;
}

// Sends the call with a fresh access token; a 401 renews it once and sends
// it again. Nothing when no token could be had (the session reported it).
template <class Send>
std::optional<CloudReply> authorized(BoxSession& session, CloudCall call, Send send) {
    // The second reply is returned whatever its status, so a repeated 401 reaches the caller as an
    // ordinary reply and not as an empty result.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto token = session.freshAccessToken();
        if (!token) return std::nullopt;
        // Assigning replaces the whole header list, so the second attempt does not also carry the
        // refused token.
        call.headers = {"Authorization: Bearer " + *token};
        auto reply = send(call);
        if (reply.status != 401 || reply.cancelled || attempt == 1) return reply;
        session.expireAccessToken(*token);
    }
    return std::nullopt;
}

CloudCall getCall(const std::string& url, const BoxRequest& request) {
    CloudCall call;
    call.url = url;
    call.post = false;
    // This points into the request, which must outlive the call; the thread bodies ensure it by
    // capturing the shared pointer.
    call.cancelled = &request.cancelledFlag();
    call.errorDomain = kBoxErrorDomain;
    return call;
}

}  // namespace

BoxItemPtr BoxClient::itemFromJson(const std::string& json) {
    // With exceptions switched off, unreadable text parses to a discarded value, which is not an
    // object, so the result is null.
    return itemFrom(Json::parse(json, nullptr, false));
}

std::filesystem::path BoxClient::destinationIn(const std::filesystem::path& folder,
                                               const std::string& serviceName) {
    // Joining a path with an absolute one drops the left side, so the service's name goes through
    // safeFileName before it is appended.
    return folder / safeFileName(serviceName);
}

int BoxClient::runningCount() {
    return gRunning.load();
}

void BoxClient::run(const BoxRequestPtr& request, std::function<void()> body) {
    // Raised before the thread starts, so the request is already counted when the caller gets it
    // back. It is lowered after the body, so a request still counts while its callback runs.
    ++gRunning;
    // Detached: the caller (the main thread among them) never waits for a
    // request; cancelling is the flag its transfer checks.
    Runtime::startThread("box-client", [request, body = std::move(body)] {
        body();
        --gRunning;
    }).detach();
}

BoxRequestPtr BoxClient::folderInfo(const std::string& folderId) {
    auto request = std::make_shared<BoxRequest>(folderId);
    run(request, [this, request] {
        authorized(
            session_,
            getCall(session_.apiBase() + "/2.0/folders/" + cloudFormEncode(request->fileId()), *request),
            [](const CloudCall& c) { return performCloudCall(c); });
    });
    return request;
}

BoxRequestPtr BoxClient::folderItems(const std::string& folderId, const std::string& fields,
                                     std::function<void(std::vector<BoxItemPtr>)> success, Failure failure) {
    auto request = std::make_shared<BoxRequest>(folderId);
    run(request, [this, request, fields, success = std::move(success), failure = std::move(failure)] {
        std::vector<BoxItemPtr> items;
        // Every page: a folder of thousands of items arrives in several.
        for (std::int64_t offset = 0;;) {
            const auto url = session_.apiBase() + "/2.0/folders/" + cloudFormEncode(request->fileId()) +
                             "/items?fields=" + cloudFormEncode(fields) +
                             "&limit=" + std::to_string(kPageSize) + "&offset=" + std::to_string(offset);
            const auto reply = authorized(session_, getCall(url, *request),
                                          [](const CloudCall& c) { return performCloudCall(c); });
            // Checked before the missing token, so a cancelled request does not report that the
            // user is not signed in.
            if (request->isCancelled() || (reply && reply->cancelled)) return;
            if (!reply) return failure(Error{kBoxErrorDomain, 401, "not signed in"});
            // A failed reply becomes a null value and an unreadable body a discarded one; neither
            // is an object, so one test below catches both and then picks the matching error.
            const auto json =
                reply->status == 200 && !reply->error ? Json::parse(reply->body, nullptr, false) : Json();
            if (!json.is_object() || !json.contains("entries") || !json["entries"].is_array()) {
                return failure(
                    reply->status == 200 && !reply->error
                        ? Error{kBoxErrorDomain, kBoxErrorMalformed, "the listing was not understood"}
                        : boxReplyError(*reply));
            }
            for (const auto& entry : json["entries"]) {
                if (auto item = itemFrom(entry)) items.push_back(std::move(item));
            }
            // Without a total_count the total reads 0, and the listing ends after this page.
            const auto total = json.value("total_count", std::int64_t{0});
            const auto count = static_cast<std::int64_t>(json["entries"].size());
            // Moves on by the entries received, including those itemFrom rejected, because the
            // offset refers to the server's list. A page shorter than the limit therefore skips
            // nothing: with a total of 250 and pages of 100, 100 and 50, the loop ends at 250.
            offset += count;
            // An empty page must end the loop too, since the offset would no longer grow and the
            // same page would be asked for again.
            if (count == 0 || offset >= total) break;
        }
        success(std::move(items));
    });
    return request;
}

BoxRequestPtr BoxClient::downloadFile(const std::string& fileId, const std::filesystem::path& destination,
                                      std::optional<std::int64_t> expectedBytes,
                                      std::function<void(const std::string&, std::int64_t)> success,
                                      Failure failure,
                                      std::function<void(std::int64_t, std::int64_t)> progress) {
    auto request = std::make_shared<BoxRequest>(fileId);
    run(request, [this, request, destination, expectedBytes, success = std::move(success),
                  failure = std::move(failure), progress = std::move(progress)] {
        auto call = getCall(
            session_.apiBase() + "/2.0/files/" + cloudFormEncode(request->fileId()) + "/content", *request);
        // The content lives behind a redirect to the download host.
        call.followRedirects = true;
        // -1 stands for an unknown size until the transfer reports one through the function below.
        std::int64_t total = expectedBytes.value_or(-1);
        const std::function<void(std::int64_t, std::int64_t)> bytes = [&](std::int64_t received,
                                                                          std::int64_t whole) {
            total = whole;
            // The order changes here: the transfer reports received bytes first, while progress
            // takes the total first.
            if (progress && !request->isCancelled()) progress(whole, received);
        };
        // Capturing by reference works because authorized calls this on the same thread before it
        // returns.
        const auto reply = authorized(session_, call, [&](const CloudCall& c) {
            return performCloudDownload(c, destination, expectedBytes, bytes);
        });
        if (request->isCancelled() || (reply && reply->cancelled)) return;
        if (!reply) return failure(Error{kBoxErrorDomain, 401, "not signed in"});
        if (reply->error || reply->status != 200) return failure(boxReplyError(*reply));
        std::error_code ec;
        // The file's own size is the fallback when the total is still negative; the error code
        // overload avoids an exception, and a size that cannot be read counts as 0.
        const auto size = std::filesystem::file_size(destination, ec);
        success(request->fileId(), total >= 0 ? total : static_cast<std::int64_t>(ec ? 0 : size));
    });
    return request;
}

BoxRequestPtr BoxClient::downloadThumbnail(const std::string& fileId,
                                           const std::filesystem::path& destination, int size,
                                           std::function<void(const std::string&)> success, Failure failure) {
    auto request = std::make_shared<BoxRequest>(fileId);
    run(request, [this, request, destination, size, success = std::move(success),
                  failure = std::move(failure)] {
        // Only 64 asks for the larger image; any other size, such as 50 or 128, gets 32.
        const auto edge = std::to_string(size == 64 ? 64 : 32);
        const auto call = getCall(session_.apiBase() + "/2.0/files/" + cloudFormEncode(request->fileId()) +
                                      "/thumbnail.png?min_height=" + edge + "&min_width=" + edge,
                                  *request);
        const auto reply = authorized(session_, call, [&](const CloudCall& c) {
            return performCloudDownload(c, destination, std::nullopt, {});
        });
        if (request->isCancelled() || (reply && reply->cancelled)) return;
        if (!reply) return failure(Error{kBoxErrorDomain, 401, "not signed in"});
        if (reply->error || reply->status != 200) return failure(boxReplyError(*reply));
        success(request->fileId());
    });
    return request;
}

}  // namespace platform
