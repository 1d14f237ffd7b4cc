/*
 * Keeps a tree of folders, files and web links for a simulated Box service, with the files' bytes
 * in a local root directory. Entries point to their parent by id, up to the fixed folder "0", and
 * callers' paths are resolved to ids one segment at a time. One mutex guards entries, tokens,
 * faults and the request log; the adding methods take it, use helpers that expect it held, and
 * release it before saving. Scripted faults and stalls let a test disturb requests. Entries,
 * tokens and counters pass through stateText and restore, while faults and the log are not kept.
 */
#include "Simulator/BoxSimulator.h"

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/FileManagerPaths.h"
#include "Simulator/DropboxSimulator.h"

namespace lumora::sim {

std::string BoxSimulator::samplePicture() {
    return DropboxSimulator::samplePicture();
}

BoxSimulator::BoxSimulator() : BoxSimulator(Options{}) {}

BoxSimulator::BoxSimulator(Options options) : options_(std::move(options)) {
    // Only a root made up here is owned, and only an owned root is deleted by the destructor; a
    // directory named by the caller stays. The process id and the atomic counter keep simulators
    // in one or several running processes apart.
    if (options_.root.empty()) {
        static std::atomic<int> made{0};
        options_.root = std::filesystem::temp_directory_path() /
                        ("lumora-box-sim-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
        ownsRoot_ = true;
    }
    // What the files hold is the user's: for the owner alone.
    (void)platform::FileManagerPaths::createPrivateDirectory(options_.root);
    // The top folder is in entries_ but not in order_, so it is not written to the saved state,
    // and restore keeps the one made here.
    entries_["0"] = Entry{"0", "folder", "All Files", "", 0, {}, {}};
}

BoxSimulator::~BoxSimulator() {
    // The server must be down before its files are removed. The error code keeps a failed removal
    // from throwing out of the destructor.
    stop();
    if (ownsRoot_) {
        std::error_code ec;
        std::filesystem::remove_all(options_.root, ec);
    }
}

std::string BoxSimulator::baseUrl() const {
    // The port is the one the server reports, not the one asked for in the options.
    return "https://" + options_.host + ":" + std::to_string(https_.port());
}

std::filesystem::path BoxSimulator::nextLocalPath() {
    // Files are kept under numbered names: a Box name never becomes a local
    // path, and a file that replaces another shares no bytes with the next.
    return options_.root / ("f" + std::to_string(nextFile_++));
}

std::string BoxSimulator::addEntry(Entry entry) {
    // Under the lock. An item of the same name in the same folder is
    // replaced in place.
    for (auto& [id, existing] : entries_) {
        // The type is not compared, so a file can take the place of a folder or link of the same
        // name. The id "0" is excluded so that the top folder cannot be replaced.
        if (existing.parentId == entry.parentId && existing.name == entry.name && id != "0") {
            entry.id = id;
            // The old id is kept, and with it the place in order_, so nothing is added there.
            existing = entry;
            return id;
        }
    }
    entry.id = std::to_string(nextId_++);
    order_.push_back(entry.id);
    entries_[entry.id] = entry;
    return entry.id;
}

std::string BoxSimulator::ensureFolders(const std::string& folderPath) {
    // Under the lock: the id of the folder at the path, made as needed.
    std::string parent = "0";
    std::size_t at = 0;
    while (at < folderPath.size()) {
        while (at < folderPath.size() && folderPath[at] == '/') ++at;
        if (at >= folderPath.size()) break;
        // For the last segment find gives npos, and min turns that into the path's end. In
        // "/Photos/Trip" the segments are 1 to 7 and 8 to 12, ends excluded.
        const auto end = std::min(folderPath.find('/', at), folderPath.size());
        const auto name = folderPath.substr(at, end - at);
        std::string found;
        for (const auto& [id, e] : entries_) {
            if (e.parentId == parent && e.name == name && e.type == "folder") found = id;
        }
        // Only a folder counts as found. If another kind of item has the name, addEntry turns that
        // item into the folder and keeps its id.
        parent = found.empty() ? addEntry(Entry{"", "folder", name, parent, 0, {}, {}}) : found;
        at = end;
    }
    return parent;
}

std::string BoxSimulator::addFolder(const std::string& path) {
    std::string id;
    {
        // The inner scope ends the lock before the state is saved; the other adding methods keep
        // to the same order.
        std::lock_guard lock(mutex_);
        id = ensureFolders(path);
    }
    (void)saveState();
    return id;
}

std::string BoxSimulator::addFile(const std::string& path, const std::string& bytes) {
    std::string id;
    {
        std::lock_guard lock(mutex_);
        const auto slash = path.find_last_of('/');
        const auto parent = ensureFolders(slash == std::string::npos ? "" : path.substr(0, slash));
        const auto local = nextLocalPath();
        // The temporary stream is closed at the end of this statement, so the bytes are written
        // out before the entry is added.
        std::ofstream(local, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Without a slash, npos + 1 wraps to 0 and the whole path becomes the name, in the top
        // folder.
        id = addEntry(Entry{"", "file", path.substr(slash + 1), parent, bytes.size(), local, {}});
    }
    (void)saveState();
    return id;
}

std::string BoxSimulator::addLargeFile(const std::string& path, std::uint64_t size) {
    std::unique_lock lock(mutex_);
    const auto slash = path.find_last_of('/');
    const auto parent = ensureFolders(slash == std::string::npos ? "" : path.substr(0, slash));
    const auto local = nextLocalPath();
    std::ofstream out(local, std::ios::binary);
    // The content is written in pieces of 1 MiB, so memory use does not grow with the size. The
    // letters start again with every piece: the last one of a full piece is "v", followed by "a".
    std::string piece(1 << 20, '\0');
    for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>('a' + i % 26);
    for (std::uint64_t left = size; left > 0;) {
        const auto n = std::min<std::uint64_t>(left, piece.size());
        out.write(piece.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
    const auto id = addEntry(Entry{"", "file", path.substr(slash + 1), parent, size, local, {}});
    lock.unlock();
    (void)saveState();
    return id;
}

std::string BoxSimulator::addWebLink(const std::string& path, const std::string& url) {
    std::string id;
    {
        std::lock_guard lock(mutex_);
        const auto slash = path.find_last_of('/');
        const auto parent = ensureFolders(slash == std::string::npos ? "" : path.substr(0, slash));
        // A link has an address but no local file, and its size is 0.
        id = addEntry(Entry{"", "web_link", path.substr(slash + 1), parent, 0, {}, url});
    }
    (void)saveState();
    return id;
}

// Unlike ensureFolders this makes nothing and accepts any type of item, so the path may end in a
// file. A missing segment gives an empty id; an empty path or "/" gives "0".
std::string BoxSimulator::idOf(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::string current = "0";
    std::size_t at = 0;
    while (at < path.size()) {
        while (at < path.size() && path[at] == '/') ++at;
        if (at >= path.size()) break;
        const auto end = std::min(path.find('/', at), path.size());
        const auto name = path.substr(at, end - at);
        std::string found;
        for (const auto& [id, e] : entries_) {
            if (e.parentId == current && e.name == name) found = id;
        }
        if (found.empty()) return {};
        current = found;
        at = end;
    }
    return current;
}

// Calling this again makes no duplicates: items of the same name and folder are replaced and keep
// their ids.
void BoxSimulator::seedSample() {
    addFile("/Welcome.pdf", "%PDF-1.4\n% sample\n");
    addFile("/Notes.txt", "Things to print.\n");
    addFile("/Photos/Beach.png", samplePicture());
    addFile("/Photos/Harbour.jpg", samplePicture());
    addFile("/Photos/Trip/Map.pdf", "%PDF-1.4\n% map\n");
    addFile("/Documents/Report.doc", "report");
    addFile("/Documents/Budget.xls", "budget");
    addWebLink("/Documents/Team site", "https://example.com/team");
    addFolder("/Empty");
}

void BoxSimulator::scriptFault(const std::string& pathPrefix, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_.emplace_back(pathPrefix, fault);
}

// Faults are tried in the order they were scripted and the first match wins, even if a later one
// fits more closely.
std::optional<BoxSimulator::Fault> BoxSimulator::takeFault(const std::string& path) {
    std::lock_guard lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        const auto& key = it->first;
        const bool matches =
            !key.empty() && key.front() == '*'
                ? path.size() >= key.size() - 1 &&
                      path.compare(path.size() - (key.size() - 1), key.size() - 1, key, 1) == 0
                : path.rfind(key, 0) == 0;
        if (!matches) continue;
        // The copy is taken before the entry may be erased. A fault with times 2 is left at 1 by
        // the first match and erased by the second; one with 0 still acts once.
        Fault fault = it->second;
        if (--it->second.times <= 0) faults_.erase(it);
        return fault;
    }
    return std::nullopt;
}

void BoxSimulator::releaseStalls() {
    std::lock_guard lock(mutex_);
    // Raising the number frees the requests stalled now; one that stalls later remembers the new
    // number and waits for the next release.
    ++stallGeneration_;
    stallReleased_.notify_all();
}

void BoxSimulator::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

void BoxSimulator::setSlow(bool slow) {
    std::lock_guard lock(mutex_);
    slow_ = slow;
}

// Returns true when released and false when the simulator is stopping. The condition is checked
// again after each wake-up, so a spurious one does not end the stall.
bool BoxSimulator::waitInStall() {
    std::unique_lock lock(mutex_);
    const auto generation = stallGeneration_;
    stallReleased_.wait(lock, [&] { return stopping_ || stallGeneration_ != generation; });
    return !stopping_;
}

// Polls the log without holding the lock between looks, so requests can still be recorded. With a
// limit of zero it returns false without looking.
bool BoxSimulator::waitForRequestTo(const std::string& pathPrefix, std::size_t count,
                                    std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (requestsTo(pathPrefix).size() >= count) return true;
        std::this_thread::yield();
    }
    return false;
}

void BoxSimulator::expireAccessTokens() {
    std::lock_guard lock(mutex_);
    // Refresh tokens stay, so only the access side is expired.
    accessTokens_.clear();
}

int BoxSimulator::liveRefreshTokenCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(refreshTokens_.size());
}

std::vector<BoxSimulator::LoggedRequest> BoxSimulator::requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<BoxSimulator::LoggedRequest> BoxSimulator::requestsTo(const std::string& pathPrefix) const {
    std::lock_guard lock(mutex_);
    std::vector<LoggedRequest> out;
    for (const auto& r : log_) {
        if (r.path.rfind(pathPrefix, 0) == 0) out.push_back(r);
    }
    return out;
}

void BoxSimulator::clearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

namespace {

constexpr int kBoxStateVersion = 1;

}  // namespace

std::string BoxSimulator::stateText() const {
    // Under the lock. The root is made by the constructor; a file's bytes
    // stay in the root under the name kept for it.
    nlohmann::json entries = nlohmann::json::array();
    // The order of creation puts each folder before its contents, which restore insists on. Ids
    // are texts, and sorted as texts "10" would come before "2".
    for (const auto& id : order_) {
        const auto& e = entries_.at(id);
        entries.push_back({{"id", e.id},
                           {"type", e.type},
                           {"name", e.name},
                           {"parentId", e.parentId},
                           {"size", e.size},
                           {"local", e.local.filename().string()},
                           {"url", e.url}});
    }
    // Only the keys are written; restore sets each flag to true again.
    auto digests = [](const std::map<std::string, bool>& tokens) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& [digest, live] : tokens) out.push_back(digest);
        return out;
    };
    const nlohmann::json json{{"version", kBoxStateVersion},
                              {"nextId", nextId_},
                              {"nextFile", nextFile_},
                              {"entries", entries},
                              {"accessTokens", digests(accessTokens_)},
                              {"refreshTokens", digests(refreshTokens_)}};
    return json.dump(2) + "\n";
}

void BoxSimulator::restore(const nlohmann::json& json) {
    // The version is checked before anything is cleared, so an unknown one leaves the present
    // state alone.
    if (json.at("version").get<int>() != kBoxStateVersion)
        throw std::runtime_error("a version this simulator does not know");
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [](const auto& item) { return item.first != "0"; });
    order_.clear();
    accessTokens_.clear();
    refreshTokens_.clear();
    for (const auto& item : json.at("entries")) {
        Entry e;
        e.id = item.at("id").get<std::string>();
        e.type = item.at("type").get<std::string>();
        e.name = item.at("name").get<std::string>();
        e.parentId = item.at("parentId").get<std::string>();
        e.size = item.at("size").get<std::uint64_t>();
        e.local = keptLocalFile(options_.root, item.at("local").get<std::string>());
        e.url = item.at("url").get<std::string>();
        // The parent must already be read, which also rules out cycles. An item with id "0" would
        // overwrite the top folder.
        if (e.id == "0" || !entries_.count(e.parentId))
            throw std::runtime_error("item " + e.id + " is not in a folder listed before it");
        order_.push_back(e.id);
        entries_[e.id] = std::move(e);
    }
    // The counters must come back too, or new items and local files would take ids and names
    // already in use.
    nextId_ = json.at("nextId").get<int>();
    nextFile_ = json.at("nextFile").get<int>();
    for (const auto& digest : json.at("accessTokens")) accessTokens_[digest.get<std::string>()] = true;
    for (const auto& digest : json.at("refreshTokens")) refreshTokens_[digest.get<std::string>()] = true;
}

bool BoxSimulator::start() {
    {
        std::lock_guard lock(mutex_);
        // Cleared before the server starts; left over from an earlier stop, it would end every
        // stall at once.
        stopping_ = false;
    }
    return kept_.start(
        options_.stateFile,
        [this] {
            return https_.start(options_.host, options_.port, [this](httplib::Server& s) { install(s); });
        },
        [this] { https_.stop(); });
}

void BoxSimulator::stop() {
    // A second call, such as the destructor's after an explicit stop, does nothing and does not
    // save again.
    if (!https_.running()) return;
    {
        std::lock_guard lock(mutex_);
        // Stalled requests are woken before the server is stopped, so that none is still waiting
        // in waitInStall while it shuts down.
        stopping_ = true;
        stallReleased_.notify_all();
    }
    https_.stop();
    (void)saveState();
}

}  // namespace lumora::sim
