/*
 * Performs one blocking HTTP exchange per call with libcurl, either into memory or into a file.
 * performCloudCall and performCloudDownload each set up a CloudTransfer on their stack and hand it
 * to runTransfer, which configures a fresh handle and waits; libcurl calls onHeader, onBody and
 * onProgress with that same struct. A download goes to a part file and gets its final name only
 * after the status, the close and the size have been checked. An HTTP refusal is not an error
 * here: callers must look at the status as well as at reply.error.
 */
#include "Platform/CloudStorage/Transfer/CloudTransfer.h"

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <memory>

#include "Platform/Net/TlsTrustHook.h"

namespace platform {

namespace {

// Error bodies and JSON replies larger than this are cut: no client needs
// more than a listing page, and a hostile peer cannot grow memory.
constexpr std::size_t kCloudReplyCap = 8 * 1024 * 1024;

// The state of one exchange, shared by the callbacks. The pointers are borrowed from the function
// that started it, which is sound because curl_easy_perform returns only when the callbacks are
// over.
struct CloudTransfer {
    const CloudCall* call = nullptr;
    CloudReply* reply = nullptr;
    CURL* easy = nullptr;
    std::FILE* file = nullptr;  // only for a download
    bool toFile = false;
    // Tells a failed disk write from other aborts, since libcurl gives the same write error
    // whenever onBody returns short.
    bool fileFailed = false;
    std::int64_t written = 0;
    // The size the file should have, or -1 while unknown. The caller's number wins; otherwise the
    // first kept header that states one sets it.
    std::int64_t expected = -1;
    const std::function<void(std::int64_t, std::int64_t)>* progress = nullptr;
    // Starts below zero so that the first known fraction is reported even when it is 0.
    double lastFraction = -1;
};

std::string lowered(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// libcurl passes one header line per call and aborts the transfer unless the full length is
// returned, so ignored lines return it too.
size_t onHeader(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<CloudTransfer*>(self);
    const std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new answer (after a 100 Continue or a redirect): forget the
        // previous one's headers.
        t->reply->headers.clear();
        t->reply->contentType.clear();
        return size * count;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos) return size * count;
    const std::string name = lowered(line.substr(0, colon));
    const std::string value = trimmed(line.substr(colon + 1));
    if (name == "content-type") t->reply->contentType = value;
    // Names are compared in lower case, so the entries of keepHeaders must be written that way.
    // Only the listed headers are kept, and a repeated one keeps its last value.
    for (const auto& wanted : t->call->keepHeaders) {
        if (wanted != name) continue;
        t->reply->headers[name] = value;
        if (t->expected < 0 && t->call->sizeFromHeader) {
            if (const auto stated = t->call->sizeFromHeader(name, value)) t->expected = *stated;
        }
    }
    return size * count;
}

// Bytes go to the file only under status 200. The body of a refusal is gathered in memory instead,
// so the service's error text never lands in the file and the caller can still read it.
size_t onBody(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<CloudTransfer*>(self);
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
    // Returning 0 makes libcurl fail the transfer, so a reply beyond 8388608 bytes ends with an
    // error and is not passed off as complete.
    if (t->reply->body.size() + n > kCloudReplyCap) return 0;
    t->reply->body.append(data, n);
    return n;
}

// libcurl calls this about once a second even when no data moves, so a cancel is noticed on a
// stalled connection too. A nonzero return aborts the transfer.
int onProgress(void* self, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<CloudTransfer*>(self);
    if (t->call->cancelled && t->call->cancelled->load()) return 1;
    if (!t->progress || !*t->progress || !t->toFile) return 0;
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) return 0;
    // The stated size is preferred to libcurl's total, which is 0 when the answer announces no
    // length. With neither known, whole is 0 and nothing is reported.
    const std::int64_t whole = t->expected >= 0 ? t->expected : static_cast<std::int64_t>(total);
    const double f =
        whole > 0 ? std::min(1.0, static_cast<double>(t->written) / static_cast<double>(whole)) : 0;
    // A report per percent at most: each one may be a hop to the main
    // thread.
    if (whole > 0 && (f - t->lastFraction >= 0.01 || (f == 1 && t->lastFraction < 1))) {
        t->lastFraction = f;
        (*t->progress)(t->written, whole);
    }
    return 0;
}

// Leaves its outcome in the reply: the status, plus either the cancelled mark or an error if
// something went wrong. It neither opens nor closes the file.
void runTransfer(CloudTransfer& t) {
    const CloudCall& call = *t.call;
    CloudReply& reply = *t.reply;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy) {
        reply.error = Error{call.errorDomain, kCloudTransferErrorTransport, "cannot start a transfer"};
        return;
    }
    t.easy = easy.get();
    curl_slist* headers = nullptr;
    for (const auto& line : call.headers) headers = curl_slist_append(headers, line.c_str());
    if (call.post) {
        // A header line with nothing after the colon tells libcurl to leave that header out;
        // otherwise it would add its form content type to a POST that names none.
        headers = curl_slist_append(headers, call.contentType.empty()
                                                 ? "Content-Type:"
                                                 : ("Content-Type: " + call.contentType).c_str());
        // Suppresses "Expect: 100-continue", which would make larger posts wait for a go-ahead
        // before the body is sent.
        headers = curl_slist_append(headers, "Expect:");
    }
    // libcurl does not copy the list, so it has to outlive curl_easy_perform; the owner frees it
    // on every way out.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, curl_slist_free_all);

    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, call.url.c_str());
    if (call.post) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // The body is not copied either: the caller's string must stay unchanged until the call
        // returns. The explicit size lets it contain zero bytes.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, call.body.c_str());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body.size()));
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList.get());
    // Keeps libcurl from using signals for its timeouts, which is needed when transfers run on
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https,http");
    // The first address may be http or https, but a redirect is followed only to https.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, call.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    // A custom Authorization header goes only to the first host.
    curl_easy_setopt(e, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 30L);
    // A transfer that moves nothing for a minute is given up.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, 60L);
    // Limits the whole transfer. Without it a long download may take as long as it needs, provided
    // data keeps moving.
    if (call.timeoutSeconds > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT, call.timeoutSeconds);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    // Progress is off by default in libcurl; without this line onProgress would never run and a
    // cancel would go unnoticed.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024L);
    TlsTrustHook trust("", 0, nullptr);
    trust.install(e);

    const CURLcode code = curl_easy_perform(e);
    // Read before any return, so the status is there for cancelled and failed transfers too; it is
    // 0 when no answer came.
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &reply.status);
    // The flag decides, not the result code: a cancel that arrives just as the transfer completes
    // still counts, and the download is then thrown away.
    if (call.cancelled && call.cancelled->load()) {
        reply.cancelled = true;
        return;
    }
    // Tested before the result code because a failed disk write also shows up there as a plain
    // write error.
    if (t.fileFailed) {
        reply.error = Error{call.errorDomain, kCloudTransferErrorFile, "cannot write the downloaded file"};
    } else if (code != CURLE_OK) {
        const bool shortBody = code == CURLE_PARTIAL_FILE || code == CURLE_RECV_ERROR;
        reply.error =
            Error{call.errorDomain, shortBody ? kCloudTransferErrorShortBody : kCloudTransferErrorTransport,
                  curl_easy_strerror(code)};
    }
}

}  // namespace

CloudReply performCloudCall(const CloudCall& call) {
    CloudReply reply;
    CloudTransfer t;
    t.call = &call;
    t.reply = &reply;
    runTransfer(t);
    return reply;
}

// Leaves either the complete file or none at the destination. The directory must already exist,
// otherwise the part file cannot be created.
CloudReply performCloudDownload(const CloudCall& call, const std::filesystem::path& destination,
                                std::optional<std::int64_t> expectedBytes,
                                const std::function<void(std::int64_t, std::int64_t)>& progress) {
    CloudReply reply;
    // The part file has a short name of its own beside the destination: a
    // destination name at the file system's length limit has no room for a
    // suffix.
    static std::atomic<unsigned> parts{0};
    // The counter gives downloads running side by side in this process different part files.
    // Staying in the destination's directory lets the final rename move the file without copying
    // it.
    const auto partial = destination.parent_path() / (".download-" + std::to_string(++parts) + ".part");
    std::error_code ec;
    // The old file goes first, so after a failed download nobody can take it for the new one.
    std::filesystem::remove(destination, ec);
    CloudTransfer t;
    t.call = &call;
    t.reply = &reply;
    t.toFile = true;
    t.progress = &progress;
    t.expected = expectedBytes.value_or(-1);
    t.file = std::fopen(partial.c_str(), "wb");
    if (!t.file) {
        reply.error = Error{call.errorDomain, kCloudTransferErrorFile, "cannot create the downloaded file"};
        return reply;
    }
    runTransfer(t);
    // Buffered bytes may reach the disk only here, so a full disk can first show at the close. The
    // close stands first in the condition so that it happens even when an error is already set,
    // and that earlier error is kept.
    if (std::fclose(t.file) != 0 && !reply.error) {
        reply.error = Error{call.errorDomain, kCloudTransferErrorFile, "cannot write the downloaded file"};
    }
    bool complete = !reply.cancelled && !reply.error && reply.status == 200;
    // The announced length is checked by libcurl itself (a short body is
    // CURLE_PARTIAL_FILE); the size the service stated elsewhere is checked
    // here.
    if (complete && t.expected >= 0 && t.written != t.expected) {
        reply.error = Error{call.errorDomain, kCloudTransferErrorShortBody, "the file ended before its size"};
        complete = false;
    }
    if (complete) {
        std::filesystem::rename(partial, destination, ec);
        if (ec) {
            reply.error = Error{call.errorDomain, kCloudTransferErrorFile, "cannot keep the downloaded file"};
            complete = false;
        }
    }
    // Covers cancelling, errors, statuses other than 200 and a failed rename, so no part file is
    // left behind.
    if (!complete) std::filesystem::remove(partial, ec);
    return reply;
}

// Escapes one value for a form body or query: "a b&c" becomes "a%20b%26c". If libcurl cannot
// allocate the text, the result is empty.
std::string cloudFormEncode(const std::string& value) {
    // libcurl's escaping keeps exactly RFC 3986's unreserved characters.
    std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size())), curl_free);
    return escaped ? std::string(escaped.get()) : std::string();
}

}  // namespace platform
