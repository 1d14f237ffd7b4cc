/*
 * Answers the print job requests of the simulator: create, upload, close, cancel and state. The
 * handlers share CloudState, whose print part holds the jobs by id along with the settings and
 * counters. Each handler takes state.mutex before it touches them and holds it until its reply is
 * built, because jobsReply() reads the jobs through pointers; the helpers take no lock themselves.
 * In the usual course a PUT creates a job, POSTs bring its files, a GET under process closes it,
 * and further GETs poll it until it is ready.
 */
#include "Simulator/PrintRoutes.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <utility>

#include "Platform/Runtime/Runtime.h"
#include "Simulator/CheckoutRoutes.h"
#include "Simulator/CloudSimulator.h"
#include "Simulator/SampleCheckout.h"
#include "Simulator/SamplePartner.h"

namespace lumora::sim {
namespace {

// The value is cut out of the raw form first and decoded afterwards, so an encoded separator
// inside it does not end it early.
std::string formValue(const std::string& body, const std::string& key) {
    return percentDecoded(queryValue(body, key), true);
}

// The path segments after "/job/".
std::vector<std::string> jobSegments(const std::string& path) {
    // Segments are split first and decoded one by one, so an encoded slash stays inside its
    // segment. "/gd/job/process/J7" gives "process" and "J7". A trailing slash adds nothing, but a
    // doubled one gives an empty segment.
    std::vector<std::string> segments;
    auto at = path.find("/job/");
    if (at == std::string::npos) return segments;
    std::string rest = path.substr(at + 5);
    std::size_t pos = 0;
    while (pos < rest.size()) {
        auto end = rest.find('/', pos);
        segments.push_back(percentDecoded(
            rest.substr(pos, end == std::string::npos ? std::string::npos : end - pos), false));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return segments;
}

// `"name"/size[/r]` entries joined by ",".
std::vector<SimPrintFile> parseFileList(const std::string& list) {
    // The list "a.pdf"/1200/r,"b.doc"/300 gives a.pdf with 1200 and b.doc with 300: the number
    // ends at the next slash, and the search for the comma skips the rest. Reading stops at the
    // first entry that does not open with a quote or never closes it; entries before that are
    // kept.
    std::vector<SimPrintFile> files;
    std::size_t pos = 0;
    while (pos < list.size() && list[pos] == '"') {
        const auto close = list.find('"', pos + 1);
        if (close == std::string::npos) break;
        SimPrintFile file;
        file.name = list.substr(pos + 1, close - pos - 1);
        pos = close + 1;
        if (pos < list.size() && list[pos] == '/') {
            file.size = std::strtoull(list.c_str() + pos + 1, nullptr, 10);
            pos = list.find(',', pos);
            pos = pos == std::string::npos ? list.size() : pos + 1;
        }
        files.push_back(std::move(file));
    }
    return files;
}

// The release a job of an external-release directory states: type 6 and the
// "FIN" entry that names the job's checkout page and its cookies.
std::string externalReleaseXml(const SimExternalRelease& release, const std::string& jobId) {
    return "<release><type id=\"6\">" + xmlEscape(release.typeText) +
           "</type><transaction><entry type=\"FIN\" url=\"" +
           xmlEscape(release.pageBase + checkoutPagePath(jobId)) + "\" cookies=\"" +
           xmlEscape(checkoutCookieText(release.secret, jobId)) + "\">" + xmlEscape(release.label) +
           "</entry></transaction></release>";
}

// The release the service issued for a ready job, as the job replies state
// it: the type (id and text), the code with the end of its validity, the
// user.
std::string issuedReleaseXml(const SimJobRelease& release) {
    return "<release><type id=\"" + std::to_string(release.typeId) + "\">" + xmlEscape(release.typeText) +
           "</type><code expiration=\"" + std::to_string(release.expirationMs) + "\">" +
           xmlEscape(release.code) + "</code><user>" + xmlEscape(release.user) + "</user></release>";
}

// A job's state moves on; the code of its release is valid from the moment
// it turns ready.
void moveJobTo(SimPrintJob& job, int state) {
    // Only a real change to state 4 sets the end of validity, so moving a ready job to 4 again
    // does not prolong its code. With validSeconds 600 the code ends 600000 ms after this moment.
    if (state == 4 && job.state != 4 && job.release) {
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                             platform::Runtime::wallNow().time_since_epoch())
                             .count();
        job.release->expirationMs = now + job.release->validSeconds * 1000;
    }
    job.state = state;
}

std::string jobXml(const SimPrintJob& job, const SimPrintState& print) {
    std::string xml = "<job id=\"" + xmlEscape(job.jobId) + "\" directory=\"" + xmlEscape(job.directoryId) +
                      "\" serviceid=\"" + xmlEscape(job.serviceId) + "\"" +
                      // The creation time the client sent: the job list sorts by it.
                      (job.timestampMs != 0 ? " timestamp=\"" + std::to_string(job.timestampMs) + "\"" : "") +
                      "><status><code>" + std::to_string(job.state) + "</code></status><content><files>";
    // The size stated is the one announced when the job was created, not the number of bytes that
    // arrived.
    for (const auto& file : job.files) {
        xml += "<file status=\"" + std::string(file.received ? "RECEIVED" : "PARTIAL") + "\" size=\"" +
               std::to_string(file.size) + "\">" + xmlEscape(file.name) + "</file>";
    }
    xml += "</files></content>";
    for (const auto& [type, field] : job.transports) {
        xml += "<transport><data type=\"" + xmlEscape(type) + "\" field=\"" + xmlEscape(field) +
               "\"/></transport>";
    }
    // The directory decides first: a job in an external-release directory states that release in
    // any state, even when it carries one of its own. Otherwise the job's own release shows only
    // in state 4, so its code is not given out before the validity has been set.
    if (auto release = print.externalReleases.find(job.directoryId);
        release != print.externalReleases.end()) {
        xml += externalReleaseXml(release->second, job.jobId);
    } else if (job.release && job.state == 4) {
        xml += issuedReleaseXml(*job.release);
    }
    return xml + "</job>";
}

// One job or many, the reply has the same list form. The pointers are used only during the call,
// so the caller must hold the lock until it returns.
SimReply jobsReply(const SimPrintState& print, const std::vector<const SimPrintJob*>& jobs) {
    std::string xml = "<body><jobs>";
    for (const auto* job : jobs) xml += jobXml(*job, print);
    return SimReply::cloudStatus(200, kStatusOk, xml + "</jobs></body>");
}

SimReply unknownJob() {
    return SimReply::cloudStatus(404, kStatusNotFound);
}

// A decimal number of at most `digits` digits, nothing else.
std::optional<long long> decimalField(const std::string& text, std::size_t digits) {
    // The digit limit keeps the value within long long: callers allow 15 and 3 digits. A sign, a
    // space or empty text gives no value, while leading zeros are accepted.
    if (text.empty() || text.size() > digits) return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

SimReply create(const SimRequest& request, CloudState& state) {
    // The service reads the form only under its content type, and refuses a
    // job without a creation time or a delivery method.
    const std::string type = request.header("Content-Type").value_or("");
    const auto timestamp = decimalField(formValue(request.body, "timestamp"), 15);
    const auto delivery = decimalField(formValue(request.body, "delivery"), 3);
    // rfind at position 0 tests only the start, so a charset after the type is accepted. Delivery
    // 0 passes, timestamp 0 does not. A refused request returns before the lock, so it uses up
    // neither a job number nor the settings for the next job.
    if (type.rfind("application/x-www-form-urlencoded", 0) != 0 || !timestamp || *timestamp == 0 ||
        !delivery) {
        return SimReply::cloudStatus(400, kStatusRequestInvalid);
    }
    std::lock_guard lock(state.mutex);
    auto& print = state.print;
    const auto segments = jobSegments(request.path);
    SimPrintJob job;
    job.jobId = "J" + std::to_string(print.nextJobNumber++);
    // The first segment after "/job/" is the directory, the second the service; a missing one is
    // left empty.
    job.directoryId = segments.empty() ? std::string{} : segments[0];
    job.serviceId = segments.size() > 1 ? segments[1] : std::string{};
    job.state = print.createState;
    job.transports = print.createTransports;
    job.timestampMs = *timestamp;
    job.delivery = static_cast<int>(*delivery);
    for (const char* field : {"settings", "source", "notifyemail"}) {
        // A field that is absent or empty gets no entry, so createFields holds only what the
        // client really filled in.
        if (queryValue(request.body, field).empty()) continue;
        job.createFields[field] = formValue(request.body, field);
    }
    const auto list = formValue(request.body, "filenames");
    // Kept as the client sent it, once decoded, so entries that parseFileList() leaves out can
    // still be seen here.
    print.createdFileLists.push_back(list);
    job.files = parseFileList(list);
    // Both settings count for one job only: they are taken and reset together, so the job after
    // this one has no release and a normal upload unless they are set again.
    job.release = std::exchange(print.nextJob.release, std::nullopt);
    job.upload = std::exchange(print.nextJob.upload, SimUploadMode::Normal);
    // job is moved from here; the reply must point at the stored element.
    auto& stored = print.jobs[job.jobId] = std::move(job);
    return jobsReply(print, {&stored});
}

SimReply upload(const SimRequest& request, CloudState& state) {
    std::lock_guard lock(state.mutex);
    auto& print = state.print;
    const auto segments = jobSegments(request.path);
    auto it = segments.empty() ? print.jobs.end() : print.jobs.find(segments[0]);
    if (it == print.jobs.end()) return unknownJob();
    auto& job = it->second;
    // The first kDroppedUploads uploads of such a job are cut off and later ones are handled
    // normally. This comes before the body is looked at, so a dropped upload appears neither among
    // the names nor among the malformed ones.
    if (job.upload == SimUploadMode::Drop && job.uploadsDropped < kDroppedUploads) {
        // Nothing of the file is kept: the service never had it whole. The
        // answer's length is announced and none of it follows.
        ++job.uploadsDropped;
        auto dropped = jobsReply(print, {&job});
        dropped.closesConnection = true;
        return dropped;
    }
    const auto type = request.header("Content-Type").value_or("");
    const auto marker = type.find("boundary=");
    std::string boundary = marker == std::string::npos ? std::string{} : type.substr(marker + 9);
    // Parameters may follow the boundary. Without a semicolon find() gives npos and the whole rest
    // is kept.
    boundary = boundary.substr(0, boundary.find(';'));
    const std::string& body = request.body;
    const std::string opening = "--" + boundary + "\r\n";
    const std::string closing = "\r\n--" + boundary + "--\r\n";
    const auto headEnd = body.find("\r\n\r\n");
    // Accepts exactly one part: the body starts with the opening delimiter, ends with the closing
    // one, and the first delimiter after the part's headers is that closing one. The size is
    // tested before the subtraction, so a short body cannot wrap around or let the closing
    // delimiter overlap the headers.
    if (boundary.empty() || body.rfind(opening, 0) != 0 || headEnd == std::string::npos ||
        body.size() < headEnd + 4 + closing.size() ||
        body.compare(body.size() - closing.size(), closing.size(), closing) != 0 ||
        body.find("\r\n--" + boundary, headEnd) != body.size() - closing.size()) {
        ++print.malformedUploads;
        return SimReply::cloudStatus(400, 1);
    }
    const std::string head = body.substr(opening.size(), headEnd - opening.size());
    // The headers were cut off before their last line break, so the number of lines is the number
    // of breaks plus one.
    int lines = 1;
    for (std::size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) ++lines;
    print.uploadHeaderLines.push_back(lines);
    std::string name;
    if (const auto at = head.find("filename=\""); at != std::string::npos) {
        const auto end = head.find('"', at + 10);
        name = percentDecoded(head.substr(at + 10, end - at - 10), false);
    }
    print.uploadedNames.push_back(name);
    // The content lies between the blank line and the closing delimiter. With boundary "b" the
    // delimiter takes 9 bytes, so a body of 153 bytes with headEnd 40 holds 153 - 9 - 44 = 100.
    const std::uint64_t bytes = body.size() - closing.size() - (headEnd + 4);
    // Takes the first file of that name still waiting, so two files with the same name are filled
    // by two uploads in turn. A name that matches none changes no file, and the reply is still a
    // success.
    for (auto& file : job.files) {
        if (file.name == name && !file.received) {
            file.received = true;
            file.receivedBytes = bytes;
            break;
        }
    }
    auto reply = jobsReply(state.print, {&job});
    // Only the answer is late: the file is already marked as received.
    if (job.upload == SimUploadMode::Slow) reply.answerAfter = kSlowUploadAnswer;
    return reply;
}

SimReply closeJob(const SimRequest& request, CloudState& state) {
    std::lock_guard lock(state.mutex);
    auto& print = state.print;
    const auto segments = jobSegments(request.path);
    // Here the first segment is "process", so the job id is the second one, unlike in the other
    // handlers.
    auto it = segments.size() < 2 ? print.jobs.end() : print.jobs.find(segments[1]);
    if (it == print.jobs.end()) return unknownJob();
    it->second.closed = true;
    it->second.closeQuery = request.query;
    // closeState decides what follows: 3 leaves the job to be polled in jobState(), 4 makes it
    // ready at once and starts its code's validity.
    moveJobTo(it->second, print.closeState);
    return jobsReply(state.print, {&it->second});
}

SimReply cancelJob(const SimRequest& request, CloudState& state) {
    std::lock_guard lock(state.mutex);
    const auto segments = jobSegments(request.path);
    auto it = segments.empty() ? state.print.jobs.end() : state.print.jobs.find(segments[0]);
    if (it == state.print.jobs.end()) return unknownJob();
    it->second.cancelled = true;
    // Polling moves on only jobs in state 3, so a cancelled job stays at 10 however often it is
    // asked for.
    it->second.state = 10;
    return jobsReply(state.print, {&it->second});
}

SimReply jobState(const SimRequest& request, CloudState& state) {
    std::lock_guard lock(state.mutex);
    auto& print = state.print;
    const auto segments = jobSegments(request.path);
    // Without a job id the reply lists every job, and this does not count as a poll of any of
    // them.
    if (segments.empty() || segments[0].empty()) {
        std::vector<const SimPrintJob*> all;
        for (const auto& [id, job] : print.jobs) all.push_back(&job);
        return jobsReply(print, all);
    }
    auto it = print.jobs.find(segments[0]);
    if (it == print.jobs.end()) return unknownJob();
    auto& job = it->second;
    // The poll is counted before the comparison and the reply built after it. With readyAfterPolls
    // 2 the first poll still answers state 3 and the second already 4; 0 acts like 1, and a
    // negative number means that polling never makes the job ready.
    if (job.closed && job.state == 3) {
        ++job.statePolls;
        if (print.readyAfterPolls >= 0 && job.statePolls >= print.readyAfterPolls) moveJobTo(job, 4);
    }
    return jobsReply(print, {&job});
}

}  // namespace

// Registers the same five handlers under each prefix. They read only what follows "/job/" and
// share one set of jobs, so a job created under one prefix is found under the others.
void installPrintRoutes(CloudSimulator& simulator) {
    for (const std::string base : {"", "/ppl", "/gd", kSampleServicePath, kSampleCheckoutServicePath}) {
        simulator.addRoute("PUT", base + "/job/", create);
        simulator.addRoute("POST", base + "/job/", upload);
        // Has to win over the plain GET route below, whose path is the start of this one:
        // jobState() would take "process" for a job id and answer that there is no such job.
        simulator.addRoute("GET", base + "/job/process/", closeJob);
        simulator.addRoute("DELETE", base + "/job/", cancelJob);
        simulator.addRoute("GET", base + "/job/", jobState);
    }
}

}  // namespace lumora::sim
