/*
 * Turns a simulator's cloud state into one JSON document and back. save() builds the text under
 * the state's mutex and passes it to the kept file after releasing the lock; load() checks the
 * version, then refills the same state under that mutex. Records are converted by the macros or by
 * hand-written pairs of functions whose key names must agree: a key read with at() is required and
 * throws when absent, while one read with value() or find() may be missing. The maps are written
 * as plain arrays, so loading takes each map key from inside the record.
 */
#include "Simulator/CloudStateFile.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace lumora::sim {

// Records written whole; a key an older file lacks reads as the member's
// default. Declared here, beside the types' namespace, for the library's
// lookup to find them.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SimLink, type, data, text)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SimSection, type, title, tags)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SimService, serviceId, name, networkHost, distance, latitude,
                                                longitude, display, deviceColor, deviceDuplex,
                                                deviceMediaSize, sections, links, companyName,
                                                companyDepartment, companyOrganization, secure)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SimDisclaimer, title, text, linkUrl, linkText)

namespace {

using Json = nlohmann::json;

// Compared for equality on load, so raising it makes the files written before unreadable. A new
// key that is read with a default needs no raise.
constexpr int kVersion = 1;

// An array of two-element arrays, not an object, so that the order survives and a first string may
// occur twice: ("a","1"), ("a","2") becomes [["a","1"],["a","2"]]. An empty list gives [] and not
// null, since out starts as an array.
Json pairs(const std::vector<std::pair<std::string, std::string>>& list) {
    Json out = Json::array();
    for (const auto& [first, second] : list) out.push_back(Json::array({first, second}));
    return out;
}

// The reverse of pairs(), in the same order. An entry with fewer than two elements, or with a
// non-string among the first two, throws and so ends the load; further elements are ignored.
std::vector<std::pair<std::string, std::string>> pairsOf(const Json& json) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& pair : json)
        out.emplace_back(pair.at(0).get<std::string>(), pair.at(1).get<std::string>());
    return out;
}

Json accountJson(const SimAccount& account) {
    Json json{{"email", account.email}, {"userTag", account.userTag}, {"activated", account.activated}};
    // Activation needs the code it mailed; an active account needs it no more.
    if (!account.activated) {
        json["activationCode"] = account.activationCode;
        json["verificationTemplate"] = account.verificationTemplate;
    }
    return json;
}

SimAccount accountOf(const Json& json) {
    SimAccount account;
    account.email = json.at("email").get<std::string>();
    account.userTag = json.at("userTag").get<std::string>();
    account.activated = json.at("activated").get<bool>();
    // An activated account is written without these two keys, and they then read as empty strings.
    account.activationCode = json.value("activationCode", "");
    account.verificationTemplate = json.value("verificationTemplate", "");
    return account;
}

// Terms of use as records; a file of an older simulator holds [title, text] pairs.
std::vector<SimDisclaimer> disclaimersOf(const Json& json) {
    std::vector<SimDisclaimer> out;
    for (const auto& item : json) {
        // The shape is told per item, so one list may mix both. An array sets the title and text
        // alone and leaves the link members at their defaults; an object goes through the macro,
        // where a missing key takes its default too.
        if (item.is_array()) {
            out.push_back({item.at(0).get<std::string>(), item.at(1).get<std::string>()});
        } else {
            out.push_back(item.get<SimDisclaimer>());
        }
    }
    return out;
}

Json directoryJson(const SimDirectory& d) {
    return {{"directoryId", d.directoryId},
            {"type", d.type},
            {"name", d.name},
            {"services", d.services},
            {"listed", d.listed},
            {"keywordSearchOnly", d.keywordSearchOnly},
            {"version", d.version},
            {"premium", d.premium},
            {"icon", d.icon},
            {"capabilities", pairs(d.capabilities)},
            {"contacts", pairs(d.contacts)},
            {"disclaimers", d.disclaimers},
            {"disclaimerDisplay", d.disclaimerDisplay},
            {"messages", d.messages},
            {"nearbyName", d.nearbyName},
            {"nearbyDistance", d.nearbyDistance},
            {"nearbyDisplay", d.nearbyDisplay},
            {"nearbyLatitude", d.nearbyLatitude},
            {"nearbyLongitude", d.nearbyLongitude},
            {"nearbyLinks", d.nearbyLinks}};
}

// Keys read with value() may be missing from a file, but one that is present with the wrong type
// still throws, because the fallback replaces an absent key only. A key added to directoryJson()
// has to be read here as well, or it is lost at the next start.
SimDirectory directoryOf(const Json& json) {
    SimDirectory d;
    d.directoryId = json.at("directoryId").get<std::string>();
    d.type = json.at("type").get<std::string>();
    d.name = json.at("name").get<std::string>();
    d.services = json.at("services").get<std::vector<SimService>>();
    d.listed = json.at("listed").get<bool>();
    d.keywordSearchOnly = json.value("keywordSearchOnly", false);
    d.version = json.at("version").get<std::string>();
    d.premium = json.at("premium").get<int>();
    d.icon = json.at("icon").get<std::string>();
    d.capabilities = pairsOf(json.at("capabilities"));
    d.contacts = pairsOf(json.at("contacts"));
    d.disclaimers = disclaimersOf(json.at("disclaimers"));
    // The fallback is the member's own initial value, so the default stays defined in SimDirectory
    // alone.
    d.disclaimerDisplay = json.value("disclaimerDisplay", d.disclaimerDisplay);
    d.messages = json.at("messages").get<std::vector<std::string>>();
    d.nearbyName = json.at("nearbyName").get<std::string>();
    d.nearbyDistance = json.at("nearbyDistance").get<std::string>();
    d.nearbyDisplay = json.value("nearbyDisplay", "");
    d.nearbyLatitude = json.value("nearbyLatitude", "");
    d.nearbyLongitude = json.value("nearbyLongitude", "");
    d.nearbyLinks = json.value("nearbyLinks", std::vector<SimLink>{});
    return d;
}

Json jobJson(const SimJob& job) {
    return {{"jobId", job.jobId},
            {"serviceId", job.serviceId},
            {"userTag", job.userTag},
            {"state", job.state},
            {"files", job.files}};
}

// The values fill SimJob by position, not by name. Reordering its string members would still
// compile here and silently swap what they hold.
SimJob jobOf(const Json& json) {
    return {json.at("jobId").get<std::string>(), json.at("serviceId").get<std::string>(),
            json.at("userTag").get<std::string>(), json.at("state").get<int>(),
            json.at("files").get<std::vector<std::string>>()};
}

Json printJobJson(const SimPrintJob& job) {
    Json files = Json::array();
    for (const auto& f : job.files)
        files.push_back({{"name", f.name},
                         {"size", f.size},
                         {"received", f.received},
                         {"receivedBytes", f.receivedBytes}});
    Json json{{"jobId", job.jobId},
              {"directoryId", job.directoryId},
              {"serviceId", job.serviceId},
              {"state", job.state},
              {"files", files},
              {"closed", job.closed},
              {"cancelled", job.cancelled},
              {"closeQuery", job.closeQuery},
              {"transports", pairs(job.transports)},
              {"statePolls", job.statePolls},
              {"timestampMs", job.timestampMs},
              {"delivery", job.delivery}};
    // Without a release the key is left out, not written as null: printJobOf() tests for the key's
    // presence, and a null found there would make its at() calls throw.
    if (const auto& release = job.release) {
        json["release"] = {{"typeId", release->typeId},
                           {"typeText", release->typeText},
                           {"code", release->code},
                           {"user", release->user},
                           {"validSeconds", release->validSeconds},
                           {"expirationMs", release->expirationMs}};
    }
    return json;
}

SimPrintJob printJobOf(const Json& json) {
    SimPrintJob job;
    job.jobId = json.at("jobId").get<std::string>();
    job.directoryId = json.at("directoryId").get<std::string>();
    job.serviceId = json.at("serviceId").get<std::string>();
    job.state = json.at("state").get<int>();
    for (const auto& f : json.at("files"))
        job.files.push_back({f.at("name").get<std::string>(), f.at("size").get<std::uint64_t>(),
                             f.at("received").get<bool>(), f.at("receivedBytes").get<std::uint64_t>()});
    job.closed = json.at("closed").get<bool>();
    job.cancelled = json.at("cancelled").get<bool>();
    job.closeQuery = json.at("closeQuery").get<std::string>();
    job.transports = pairsOf(json.at("transports"));
    job.statePolls = json.at("statePolls").get<int>();
    // Read as long long, since a count of milliseconds passes the 32-bit limit of 2147483647 after
    // about 24.8 days.
    job.timestampMs = json.at("timestampMs").get<long long>();
    job.delivery = json.at("delivery").get<int>();
    // Kept only for a job that was created with a release.
    if (const auto release = json.find("release"); release != json.end()) {
        job.release = SimJobRelease{release->at("typeId").get<int>(),
                                    release->at("typeText").get<std::string>(),
                                    release->at("code").get<std::string>(),
                                    release->at("user").get<std::string>(),
                                    release->at("validSeconds").get<long long>(),
                                    release->at("expirationMs").get<long long>()};
    }
    return job;
}

}  // namespace

// Takes no lock, because save() already holds the state's mutex around the call. The map keys are
// not written: load() finds them again as userTag, directoryId and jobId, so these members must
// equal the keys they are stored under.
std::string CloudStateFile::serialise(const CloudState& state, int port) {
    Json accounts = Json::array();
    for (const auto& [tag, account] : state.accountsByTag) accounts.push_back(accountJson(account));
    Json directories = Json::array();
    for (const auto& [id, directory] : state.directories) directories.push_back(directoryJson(directory));
    Json jobs = Json::array();
    for (const auto& [id, job] : state.jobs) jobs.push_back(jobJson(job));
    Json printJobs = Json::array();
    for (const auto& [id, job] : state.print.jobs) printJobs.push_back(printJobJson(job));
    const Json json{{"version", kVersion},
                    {"port", port},
                    {"issuedUserTags", state.issuedUserTags},
                    {"accounts", accounts},
                    {"directories", directories},
                    {"jobs", jobs},
                    {"nextJobNumber", state.nextJobNumber},
                    {"printJobs", printJobs},
                    {"nextPrintJobNumber", state.print.nextJobNumber}};
    // nlohmann::json holds an object's keys sorted, so the order in which they are listed above
    // does not affect the text. dump() throws for a string that is not valid UTF-8.
    return json.dump(2) + "\n";
}

std::optional<int> CloudStateFile::load(CloudState& state) {
    std::optional<int> port;
    file_.load([&](const Json& json) {
        // Comes before the first clear(), so a file of another version leaves the state as it was.
        if (json.at("version").get<int>() != kVersion)
            throw std::runtime_error("a version this simulator does not know");
        std::lock_guard lock(state.mutex);
        state.issuedUserTags = json.at("issuedUserTags").get<int>();
        state.accountsByTag.clear();
        for (const auto& a : json.at("accounts")) {
            auto account = accountOf(a);
            // std::move is only a cast, so userTag is still whole when the map looks up its key;
            // the members move in the assignment that follows. A tag listed twice keeps its later
            // record. The directories and both kinds of job are stored the same way.
            state.accountsByTag[account.userTag] = std::move(account);
        }
        state.directories.clear();
        for (const auto& d : json.at("directories")) {
            auto directory = directoryOf(d);
            state.directories[directory.directoryId] = std::move(directory);
        }
        state.jobs.clear();
        for (const auto& j : json.at("jobs")) {
            auto job = jobOf(j);
            state.jobs[job.jobId] = std::move(job);
        }
        state.nextJobNumber = json.at("nextJobNumber").get<int>();
        state.print.jobs.clear();
        for (const auto& j : json.at("printJobs")) {
            auto job = printJobOf(j);
            state.print.jobs[job.jobId] = std::move(job);
        }
        state.print.nextJobNumber = json.at("nextPrintJobNumber").get<int>();
        port = json.at("port").get<int>();
        // 1 and 65535 pass, 0 and 65536 throw. The 0 that asks a server for an ephemeral port is
        // therefore not accepted from a file.
        if (*port <= 0 || *port > 65535) throw std::runtime_error("no port between 1 and 65535");
    });
    return port;
}

std::optional<std::string> CloudStateFile::save(CloudState& state, int port) {
    std::string text;
    {
        // The lock covers the building of the text, which gives one consistent snapshot, and ends
        // before the write, so a slow disk does not hold up threads that use the state.
        std::lock_guard lock(state.mutex);
        text = serialise(state, port);
    }
    return file_.save(std::move(text));
}

}  // namespace lumora::sim
