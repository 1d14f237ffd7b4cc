/*
 * Turns each listing, file or thumbnail load into a Request that one worker thread serves with
 * blocking HTTP calls. The load methods fill the Request and pass it to start, whose thread runs
 * runMetadata or runDownload; both send their outcomes through deliver, which hops to the main
 * thread before it touches the client or its delegate. Workers hold the session and the Request
 * strongly but the Core only weakly, so they never use the client itself. Cancelling just sets a
 * flag in the Request, which the transfer and deliver each look at.
 */
#include "Platform/CloudStorage/Dropbox/DropboxRestClient.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "Platform/CloudStorage/Dropbox/DropboxExchange.h"
#include "Platform/CloudStorage/Dropbox/DropboxSession.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Runtime/MainThread.h"
#include "Platform/Runtime/Runtime.h"

namespace platform {

// Shared by the worker, the client's list and the queued reports, so it lives until the last of
// them lets go. The strings are filled in before the thread starts and only read afterwards, which
// is why the two flags alone are atomic.
struct DropboxRestClient::Request {
    Kind kind = Kind::Metadata;
    std::string path;
    std::string size;
    std::string destPath;
    // Set on the main thread; the transfer polls it through DropboxCall::cancelled, and deliver
    // tests it again before reporting. It is never cleared.
    std::atomic<bool> cancelled{false};
    // Set by the worker once its run function has returned, so joining a thread whose flag is true
    // waits only for its last few steps.
    std::atomic<bool> finished{false};
};

// What the workers' reports reach: the client's delegate while the client
// lives. Reports are delivered on the main thread, where the client is
// destroyed, so a report either finds the core alive or is dropped.
struct DropboxRestClient::Core {
    // Null once the client's destructor has begun. Both pointers go without a lock because only
    // the main thread dereferences the Core; workers merely carry a weak pointer to it.
    DropboxRestClient* owner = nullptr;
    DropboxRestClientDelegate* delegate = nullptr;
};

namespace {

using Json = nlohmann::json;

// Dates as the service writes them: "2024-03-01T10:20:30Z".
WallTime parseServiceDate(const std::string& text) {
    std::tm tm{};
    // 19 is the length of "2024-03-01T10:20:30"; whatever follows the seconds is ignored. Missing
    // or malformed text gives the default WallTime instead of an error.
    if (text.size() < 19 || std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &tm.tm_year, &tm.tm_mon,
                                        &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec) != 6) {
        return WallTime{};
    }
    // std::tm counts years from 1900 and months from 0, so 2024-03 becomes 124 and 2.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // timegm reads the fields as UTC, which the trailing Z means; mktime would shift the date by
    // the device's time zone.
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

// A missing field and one of another type both give "", so callers test for empty and never meet a
// type exception.
std::string stringField(const Json& json, const char* name) {
    const auto it = json.find(name);
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Builds one item from the service's JSON, for listing entries and for the result of a download
// alike.
DropboxMetadataPtr metadataFrom(const Json& entry) {
    auto item = std::make_shared<DropboxMetadata>();
    item->filename = stringField(entry, "name");
    item->path = stringField(entry, "path_display");
    if (item->path.empty()) item->path = stringField(entry, "path_lower");
    // Anything not tagged "folder" counts as a file, including an object with no tag at all.
    item->isDirectory = stringField(entry, ".tag") == "folder";
    if (!item->isDirectory) {
        const auto size = entry.find("size");
        // A size that is missing or not an integer leaves totalBytes at its default, from which
        // the readable size below is then made.
        if (size != entry.end() && size->is_number_integer()) item->totalBytes = size->get<std::int64_t>();
        item->lastModifiedDate = parseServiceDate(stringField(entry, "server_modified"));
        item->thumbnailExists = dropboxCanThumbnail(item->filename);
    }
    item->humanReadableSize = dropboxHumanReadableSize(item->totalBytes);
    return item;
}

// Picks the most specific cause: the transfer's own error first, then the service's
// "error_summary", and last a bare text such as "HTTP 500". In the last two cases the error code
// is the HTTP status.
Error errorFromReply(const DropboxReply& reply) {
    if (reply.error) return *reply.error;
    // With exceptions turned off, a body that is not JSON parses to a discarded value, which fails
    // is_object and falls through to the status text.
    const auto json = Json::parse(reply.body, nullptr, false);
    std::string summary = json.is_object() ? stringField(json, "error_summary") : std::string();
    if (summary.empty()) summary = "HTTP " + std::to_string(reply.status);
    return Error{kDropboxErrorDomain, static_cast<int>(reply.status), summary};
}

// The argument of the second version for a path: the root is "".
std::string servicePath(const std::string& path) {
    return path == "/" ? std::string() : path;
}

}  // namespace

// Divides by 1024 until the value is below 1024 or the unit is TB: 1536 gives "1.5 KB", and
// 1048576 passes 1024.0 KB to give "1.0 MB". Counts under 1024 are printed exactly, without a
// decimal.
std::string dropboxHumanReadableSize(std::int64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    static const char* units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    // The bound of 3 keeps the index inside units, so very large counts stay in TB, as in "5000.0
    // TB".
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

// Judges by the text after the last dot, ignoring case: "photo.JPG" qualifies, while
// "notes.tar.gz" is judged as "gz" and does not. A name without a dot, or ending in one, gives
// false.
bool dropboxCanThumbnail(const std::string& filename) {
    const auto dot = filename.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = filename.substr(dot + 1);
    // tolower is undefined for negative values, which the bytes of UTF-8 names are where char is
    // signed; hence the cast.
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const char* kinds[] = {"jpg", "jpeg", "png", "tiff", "tif", "gif", "bmp", "webp", "heic"};
    return std::any_of(std::begin(kinds), std::end(kinds), [&](const char* k) { return ext == k; });
}

// Accepts both the long and the short names and always returns a format, so a thumbnail request
// never goes out without a size; an empty name gets the fallback too.
std::string DropboxRestClient::thumbnailSizeFor(const std::string& sizeName) {
    if (sizeName == "small" || sizeName == "xs") return "w32h32";
    if (sizeName == "s") return "w64h64";
    if (sizeName == "medium" || sizeName == "m") return "w128h128";
    if (sizeName == "large" || sizeName == "l") return "w640h480";
    if (sizeName == "xl") return "w1024h768";
    // "iphone_bestfit" and anything unknown: a picture that fits a phone.
    return "w640h480";
}

DropboxRestClient::DropboxRestClient(std::shared_ptr<DropboxSession> session)
    : session_(std::move(session)), core_(std::make_shared<Core>()) {
    core_->owner = this;
}

// Cuts the Core loose first, then stops the workers. The joins block the main thread, so no queued
// report can run in between, and those that run later find the Core gone.
DropboxRestClient::~DropboxRestClient() {
    core_->owner = nullptr;
    core_->delegate = nullptr;
    // Every flag is set before the first join, so the transfers wind down side by side instead of
    // one after another.
    for (auto& worker : workers_) worker.request->cancelled = true;
    for (auto& worker : workers_) {
        if (worker.thread.joinable()) worker.thread.join();
    }
}

void DropboxRestClient::setDelegate(DropboxRestClientDelegate* delegate) {
    core_->delegate = delegate;
}

DropboxRestClientDelegate* DropboxRestClient::delegate() const {
    return core_->delegate;
}

// Counts threads that have not ended, so a cancelled request still counts until its worker has
// noticed the flag.
int DropboxRestClient::runningCount() const {
    return static_cast<int>(std::count_if(workers_.begin(), workers_.end(),
                                          [](const Worker& w) { return !w.request->finished.load(); }));
}

// Removes ended workers and leaves the others alone, so it never waits for a transfer. Only start
// calls it; a finished worker therefore stays in the list until the next load or the destructor.
void DropboxRestClient::joinFinished() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->request->finished.load()) {
            if (it->thread.joinable()) it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void DropboxRestClient::loadMetadata(const std::string& path) {
    auto request = std::make_shared<Request>();
    request->kind = Kind::Metadata;
    request->path = path;
    start(std::move(request));
}

void DropboxRestClient::loadFile(const std::string& path, const std::string& destPath) {
    auto request = std::make_shared<Request>();
    request->kind = Kind::File;
    request->path = path;
    request->destPath = destPath;
    start(std::move(request));
}

void DropboxRestClient::loadThumbnail(const std::string& path, const std::string& size,
                                      const std::string& destPath) {
    auto request = std::make_shared<Request>();
    request->kind = Kind::Thumbnail;
    request->path = path;
    request->size = size;
    request->destPath = destPath;
    start(std::move(request));
}

// Flags every matching request, so duplicate loads of one path all go quiet, and returns without
// waiting for them. Path and size are compared as the caller gave them: "small" and "xs" ask for
// the same format, yet cancelling one does not cancel the other. A finished worker still in the
// list can match too, which drops a report that is queued but not yet delivered.
void DropboxRestClient::cancelWhere(Kind kind, const std::string& path, const std::string& size) {
    if (path.empty()) return;
    for (auto& worker : workers_) {
        auto& r = *worker.request;
        if (r.kind == kind && r.path == path && (kind != Kind::Thumbnail || r.size == size))
            r.cancelled = true;
    }
}

void DropboxRestClient::cancelMetadataLoad(const std::string& path) {
    cancelWhere(Kind::Metadata, path, {});
}

void DropboxRestClient::cancelFileLoad(const std::string& path) {
    cancelWhere(Kind::File, path, {});
}

void DropboxRestClient::cancelThumbnailLoad(const std::string& path, const std::string& size) {
    cancelWhere(Kind::Thumbnail, path, size);
}

namespace {

// Delivers a report on the main thread when the client and its request are
// still there to hear it.
template <class Report>
void deliver(const std::weak_ptr<DropboxRestClient::Core>& weak,
             const std::shared_ptr<DropboxRestClient::Request>& request, Report report) {
    // The checks run when the report's turn comes, not when it is queued, so a cancel or a change
    // of delegate made on the main thread in the meantime still counts. Capturing the Core weakly
    // keeps a waiting report from prolonging its life.
    dispatchAsyncMain([weak, request, report = std::move(report)] {
        const auto core = weak.lock();
        if (!core || !core->owner || request->cancelled.load()) return;
        if (core->delegate) report(*core->delegate, *core->owner);
    });
}

// Gathers all pages into one folder item and reports once. If a later page fails, the entries read
// so far are discarded and only the error is reported.
void runMetadata(const std::shared_ptr<DropboxSession>& session,
                 const std::weak_ptr<DropboxRestClient::Core>& core,
                 const std::shared_ptr<DropboxRestClient::Request>& request) {
    auto folder = std::make_shared<DropboxMetadata>();
    folder->isDirectory = true;
    folder->path = request->path;
    const auto slash = request->path.find_last_of('/');
    // The name is the part after the last slash: "/photos/2024" gives "2024", "/" gives an empty
    // name, and a path without a slash is used whole.
    folder->filename = slash == std::string::npos ? request->path : request->path.substr(slash + 1);
    DropboxCall call;
    call.url = session->apiBase() + "/2/files/list_folder";
    call.bearer = session->accessToken();
    call.contentType = "application/json";
    call.body = Json{{"path", servicePath(request->path)}, {"include_deleted", false}}.dump();
    // Points into the Request, which the caller's shared pointer keeps alive through these
    // blocking calls.
    call.cancelled = &request->cancelled;
    // Every page: a folder of thousands of files arrives in several.
    for (int page = 0;; ++page) {
        const auto reply = performDropboxCall(call);
        if (reply.cancelled) return;
        if (reply.status == 401) {
            session->reportAuthorizationFailure();
            return;
        }
        // Only a clean 200 is parsed; anything else becomes a null value, fails the shape test
        // below and ends in the error branch.
        const auto json =
            reply.status == 200 && !reply.error ? Json::parse(reply.body, nullptr, false) : Json();
        const bool understood = json.is_object() && json.contains("entries") && json["entries"].is_array();
        if (!understood) {
            // A 200 that is not a listing gets its own code, since errorFromReply could describe
            // it only as "HTTP 200".
            Error error =
                reply.status == 200 && !reply.error
                    ? Error{kDropboxErrorDomain, kDropboxErrorMalformed, "the listing was not understood"}
                    : errorFromReply(reply);
            deliver(core, request, [error](DropboxRestClientDelegate& d, DropboxRestClient& c) {
                d.restClientLoadMetadataFailedWithError(c, error);
            });
            return;
        }
        for (const auto& entry : json["entries"]) {
            if (entry.is_object() && stringField(entry, ".tag") != "deleted")
                folder->contents.push_back(metadataFrom(entry));
        }
        const std::string cursor = stringField(json, "cursor");
        // Without a cursor there is nothing to continue from, so the listing ends there even if
        // more was announced.
        if (!json.value("has_more", false) || cursor.empty()) break;
        // Later pages are asked for by cursor alone; the token, content type and cancel flag set
        // before the loop stay in the call.
        call.url = session->apiBase() + "/2/files/list_folder/continue";
        call.body = Json{{"cursor", cursor}}.dump();
    }
    DropboxMetadataPtr result = folder;
    deliver(core, request, [result](DropboxRestClientDelegate& d, DropboxRestClient& c) {
        d.restClientLoadedMetadata(c, result);
    });
}

// Serves files and thumbnails, which differ in address, argument, progress and the delegate method
// called. The transfer writes to destPath itself, so the reports carry only that path and the
// metadata.
void runDownload(const std::shared_ptr<DropboxSession>& session,
                 const std::weak_ptr<DropboxRestClient::Core>& core,
                 const std::shared_ptr<DropboxRestClient::Request>& request) {
    const bool thumbnail = request->kind == DropboxRestClient::Kind::Thumbnail;
    DropboxCall call;
    call.bearer = session->accessToken();
    call.cancelled = &request->cancelled;
    if (thumbnail) {
        call.url = session->contentBase() + "/2/files/get_thumbnail";
        // The result states the picture's file, not the thumbnail sent.
        call.bodyIsTheStatedFile = false;
        call.apiArg = Json{{"path", request->path},
                           {"format", "jpeg"},
                           {"size", DropboxRestClient::thumbnailSizeFor(request->size)}}
                          .dump(-1, ' ', true);
    } else {
        call.url = session->contentBase() + "/2/files/download";
        call.apiArg = Json{{"path", request->path}}.dump(-1, ' ', true);
    }
    // Left empty for thumbnails, which report no progress.
    std::function<void(double)> progress;
    if (!thumbnail) {
        // Called on the worker's thread during the transfer; deliver moves each fraction to the
        // main thread.
        progress = [core, request](double fraction) {
            deliver(core, request,
                    [fraction, dest = request->destPath](DropboxRestClientDelegate& d, DropboxRestClient& c) {
                        d.restClientLoadProgress(c, fraction, dest);
                    });
        };
    }
    const auto reply = performDropboxDownload(call, request->destPath, std::nullopt, progress);
    if (reply.cancelled) return;
    if (reply.status == 401) {
        session->reportAuthorizationFailure();
        return;
    }
    if (reply.error || reply.status != 200) {
        const Error error = errorFromReply(reply);
        deliver(core, request,
                [error, thumbnail, path = request->path](DropboxRestClientDelegate& d, DropboxRestClient& c) {
                    if (thumbnail) {
                        d.restClientLoadThumbnailFailedWithError(c, error, path);
                    } else {
                        d.restClientLoadFileFailedWithError(c, error);
                    }
                });
        return;
    }
    // The body went to the file, so the metadata comes from apiResult. If that is not a JSON
    // object, the download still succeeds, with an item made from the requested path alone.
    const auto result = Json::parse(reply.apiResult, nullptr, false);
    DropboxMetadataPtr item;
    if (result.is_object()) {
        auto made = std::make_shared<DropboxMetadata>(*metadataFrom(result));
        if (made->path.empty()) made->path = request->path;
        item = made;
    } else {
        auto made = std::make_shared<DropboxMetadata>();
        made->path = request->path;
        // "/a/b.txt" gives "b.txt". Without a slash, npos + 1 wraps to 0 and the whole path is the
        // name.
        made->filename = request->path.substr(request->path.find_last_of('/') + 1);
        item = made;
    }
    const std::string contentType = reply.contentType;
    deliver(core, request,
            [request, item, contentType, thumbnail](DropboxRestClientDelegate& d, DropboxRestClient& c) {
                if (thumbnail) {
                    d.restClientLoadedThumbnail(c, request->destPath, item);
                } else {
                    d.restClientLoadedFile(c, request->destPath, contentType, item);
                }
            });
}

}  // namespace

// Clears out ended workers before adding one, so the list does not grow with every load. The
// thread's function captures the session, the weak Core and the Request but not the client.
void DropboxRestClient::start(std::shared_ptr<Request> request) {
    joinFinished();
    std::weak_ptr<Core> core = core_;
    auto session = session_;
    Worker worker;
    worker.request = request;
    worker.thread = Runtime::startThread("dropbox", [session, core, request] {
        if (request->kind == Kind::Metadata) {
            runMetadata(session, core, request);
        } else {
            runDownload(session, core, request);
        }
        // Set after the run function has queued its reports, so a running count of zero means they
        // are queued, though perhaps not yet delivered.
        request->finished = true;
        // The main loop hears that a worker ended (a wait for the client's
        // quiet turns again), even when the request reports nothing.
        dispatchAsyncMain([] {});
    });
    workers_.push_back(std::move(worker));
}

}  // namespace platform
