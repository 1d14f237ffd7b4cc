#include "Platform/CloudStorage/Dropbox/DropboxExchange.h"

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "Platform/CloudStorage/Dropbox/DropboxDelegates.h"
#include "Platform/Net/TlsTrustHook.h"

namespace platform {

namespace {

// Error bodies and JSON replies larger than this are cut: the client never
// needs more than a listing page, and a hostile peer cannot grow memory.
constexpr std::size_t kDropboxReplyCap = 8 * 1024 * 1024;

struct DropboxTransfer {
    const DropboxCall* call = nullptr;
    DropboxReply* reply = nullptr;
    CURL* easy = nullptr;
    std::FILE* file = nullptr;  // only for a 200 download
    bool toFile = false;
    bool fileFailed = false;
    std::int64_t written = 0;
    std::int64_t expected = -1;
    const std::function<void(double)>* progress = nullptr;
    double lastFraction = -1;
};

bool startsWithNoCase(const std::string& line, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= line.size()) return false;
        if (std::tolower(static_cast<unsigned char>(line[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

std::string trimmedHeaderValue(const std::string& line, std::size_t from) {
    auto begin = line.find_first_not_of(" \t", from);
    if (begin == std::string::npos) return {};
    auto end = line.find_last_not_of(" \t\r\n");
    return line.substr(begin, end - begin + 1);
}

size_t onHeader(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<DropboxTransfer*>(self);
    const std::string line(data, size * count);
    if (startsWithNoCase(line, "HTTP/")) {
        // A new response (after a 100 Continue): forget the previous headers.
        t->reply->apiResult.clear();
        t->reply->contentType.clear();
    } else if (startsWithNoCase(line, "dropbox-api-result:")) {
        t->reply->apiResult = trimmedHeaderValue(line, 19);
        // The file's size, as the service states it before the body: what a
        // complete download must hold.
        const auto result = nlohmann::json::parse(t->reply->apiResult, nullptr, false);
        if (t->expected < 0 && result.is_object() && result.contains("size") &&
            result["size"].is_number_integer()) {
            t->expected = result["size"].get<std::int64_t>();
        }
    } else if (startsWithNoCase(line, "content-type:")) {
        t->reply->contentType = trimmedHeaderValue(line, 13);
    }
    return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<DropboxTransfer*>(self);
    const size_t n = size * count;
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    if (t->file && status == 200) {
        if (std::fwrite(data, 1, n, t->file) != n) {
            t->fileFailed = true;
            return 0;
        }
        t->written += static_cast<std::int64_t>(n);
        return n;
    }
    if (t->reply->body.size() + n > kDropboxReplyCap) return 0;
    t->reply->body.append(data, n);
    return n;
}

int onProgress(void* self, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<DropboxTransfer*>(self);
    if (t->call->cancelled && t->call->cancelled->load()) return 1;
    if (t->progress && *t->progress && t->toFile) {
        const double whole = t->expected > 0 ? static_cast<double>(t->expected) : static_cast<double>(total);
        if (whole > 0) {
            double f = static_cast<double>(now) / whole;
            if (f > 1) f = 1;
            // A report per percent at most: each one is a hop to the main
            // thread.
            if (f - t->lastFraction >= 0.01 || (f == 1 && t->lastFraction < 1)) {
                t->lastFraction = f;
                (*t->progress)(f);
            }
        }
    }
    return 0;
}

void runTransfer(DropboxTransfer& t) {
    const DropboxCall& call = *t.call;
    DropboxReply& reply = *t.reply;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy) {
        reply.error = Error{kDropboxErrorDomain, -1, "cannot start a transfer"};
        return;
    }
    t.easy = easy.get();
    curl_slist* headers = nullptr;
    if (!call.bearer.empty())
        headers = curl_slist_append(headers, ("Authorization: Bearer " + call.bearer).c_str());
    if (!call.apiArg.empty()) {
        headers = curl_slist_append(headers, ("Dropbox-API-Arg: " + call.apiArg).c_str());
    }
    headers = curl_slist_append(
        headers, call.contentType.empty() ? "Content-Type:" : ("Content-Type: " + call.contentType).c_str());
    headers = curl_slist_append(headers, "Expect:");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, curl_slist_free_all);

    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, call.url.c_str());
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, call.body.c_str());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body.size()));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 30L);
    // A transfer that moves nothing for a minute is given up.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, 60L);
    if (call.timeoutSeconds > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT, call.timeoutSeconds);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024L);
    TlsTrustHook trust("", 0, nullptr);
    trust.install(e);

    const CURLcode code = curl_easy_perform(e);
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &reply.status);
    if (call.cancelled && call.cancelled->load()) {
        reply.cancelled = true;
        return;
    }
    if (t.fileFailed) {
        reply.error = Error{kDropboxErrorDomain, kDropboxErrorFile, "cannot write the downloaded file"};
    } else if (code != CURLE_OK) {
        const bool shortBody = code == CURLE_PARTIAL_FILE || code == CURLE_RECV_ERROR;
        reply.error = Error{kDropboxErrorDomain, shortBody ? kDropboxErrorShortBody : kDropboxErrorTransport,
                            curl_easy_strerror(code)};
    }
}

}  // namespace

DropboxReply performDropboxCall(const DropboxCall& call) {
    DropboxReply reply;
    DropboxTransfer t;
    t.call = &call;
    t.reply = &reply;
    runTransfer(t);
    return reply;
}

DropboxReply performDropboxDownload(const DropboxCall& call, const std::filesystem::path& destination,
                                    std::optional<std::int64_t> expectedBytes,
                                    const std::function<void(double)>& progress) {
    DropboxReply reply;
    // The part file has a short name of its own beside the destination: a
    // destination name at the file system's length limit has no room for a
    // suffix.
    static std::atomic<unsigned> parts{0};
    const auto partial = destination.parent_path() / (".download-" + std::to_string(++parts) + ".part");
    std::error_code ec;
    std::filesystem::remove(destination, ec);
    DropboxTransfer t;
    t.call = &call;
    t.reply = &reply;
    t.toFile = true;
    t.progress = &progress;
    t.expected = expectedBytes.value_or(-1);
    t.file = std::fopen(partial.c_str(), "wb");
    if (!t.file) {
        reply.error = Error{kDropboxErrorDomain, kDropboxErrorFile, "cannot create the downloaded file"};
        return reply;
    }
    runTransfer(t);
    if (std::fclose(t.file) != 0 && !reply.error) {
        reply.error = Error{kDropboxErrorDomain, kDropboxErrorFile, "cannot write the downloaded file"};
    }
    bool complete = !reply.cancelled && !reply.error && reply.status == 200;
    if (complete) {
        // The announced length is checked by libcurl itself (a short body is
        // CURLE_PARTIAL_FILE); the size the listing gave is checked here.
        if (t.expected >= 0 && t.written != t.expected) {
            reply.error =
                Error{kDropboxErrorDomain, kDropboxErrorShortBody, "the file ended before its size"};
            complete = false;
        }
    }
    if (complete) {
        std::filesystem::rename(partial, destination, ec);
        if (ec) {
            reply.error = Error{kDropboxErrorDomain, kDropboxErrorFile, "cannot keep the downloaded file"};
            complete = false;
        }
    }
    if (!complete) std::filesystem::remove(partial, ec);
    return reply;
}

std::string dropboxFormEncode(const std::string& value) {
    // libcurl's escaping keeps exactly RFC 3986's unreserved characters.
    std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size())), curl_free);
    return escaped ? std::string(escaped.get()) : std::string();
}

}  // namespace platform
