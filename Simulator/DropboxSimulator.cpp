/*
 * Keeps a Dropbox-like tree in memory, with the files' bytes on disk under numbered names, and
 * runs the HTTPS server that offers it. entries_ finds an entry by its lower-case path while
 * order_ remembers the order of adding; the two must change together, except that the root is in
 * entries_ alone. One mutex guards the tree, tokens, faults, log and stall state, and the methods
 * that change the tree let go of it before they call saveState(). stop() wakes stalled requests
 * before it stops the server, and the destructor runs it before removing files.
 */
#include "Simulator/DropboxSimulator.h"

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/AsciiText.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Runtime/Runtime.h"

namespace lumora::sim {

std::string DropboxSimulator::samplePicture() {
    static const unsigned char png[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x91, 0x68,
        0x36, 0x00, 0x00, 0x00, 0x16, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xb0, 0x6a, 0xbb, 0x46,
        0x12, 0x62, 0x18, 0xd5, 0x30, 0xaa, 0x61, 0xf8, 0x6a, 0x00, 0x00, 0x3b, 0x73, 0x96, 0x10, 0x8b,
        0x78, 0x65, 0x6f, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The length is passed because the data contains zero bytes, at which a conversion from a
    // plain C string would end.
    return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

// "/Photos/Trip/" becomes "/photos/trip", and "/" becomes the empty key of the root. Keys of
// entries_ and order_ must pass through here, or lookups miss them.
std::string DropboxSimulator::lowerPath(std::string path) {
    path = platform::asciiLowercased(std::move(path));
    if (path == "/") path.clear();
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

// "/photos/trip" gives "/photos"; "/photos" has its only slash at 0 and gives the root's empty
// key. The root is its own parent, so a loop that climbs must stop at the empty path.
std::string DropboxSimulator::parentPath(const std::string& lower) {
    const auto slash = lower.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string() : lower.substr(0, slash);
}

DropboxSimulator::DropboxSimulator() : DropboxSimulator(Options{}) {}

DropboxSimulator::DropboxSimulator(Options options) : options_(std::move(options)) {
    if (options_.root.empty()) {
        // The process id keeps simulators of different processes apart and the counter those
        // within one process; it is atomic because they may be built on several threads.
        static std::atomic<int> made{0};
        options_.root = std::filesystem::temp_directory_path() /
                        ("lumora-dropbox-sim-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
        ownsRoot_ = true;
    }
    // What the files hold is the user's: for the owner alone.
    (void)platform::FileManagerPaths::createPrivateDirectory(options_.root);
    // The root is not put in order_, so it is neither listed as a child nor written to the state
    // file.
    entries_[""] = Entry{"/", true, 0, options_.root};
}

DropboxSimulator::~DropboxSimulator() {
    stop();
    // A root given by the caller is left in place. The error_code form keeps a failed removal from
    // throwing out of the destructor.
    if (ownsRoot_) {
        std::error_code ec;
        std::filesystem::remove_all(options_.root, ec);
    }
}

std::string DropboxSimulator::baseUrl() const {
    return "https://" + options_.host + ":" + std::to_string(https_.port());
}

std::string DropboxSimulator::certificatePem() const {
    return https_.certificatePem();
}

std::string DropboxSimulator::certificateKeyHash() const {
    return https_.certificateKeyHash();
}

std::filesystem::path DropboxSimulator::nextLocalPath() {
    // Files are kept under numbered names: a Dropbox name never becomes a
    // local path, and a file that replaces another shares no bytes with the
    // next.
    return options_.root / ("f" + std::to_string(nextFile_++));
}

void DropboxSimulator::addFolder(const std::string& path) {
    std::unique_lock lock(mutex_);
    std::string lower = lowerPath(path);
    std::vector<std::string> chain;
    std::string spelt = path;
    while (!spelt.empty() && spelt.back() == '/') spelt.pop_back();
    // Climbs to the nearest folder that exists, shortening both spellings in step. With only the
    // root present, "/Photos/Trip" collects "/Photos/Trip" and then "/Photos"; folders already
    // there keep their first spelling.
    while (!lower.empty() && !entries_.count(lower)) {
        chain.push_back(spelt);
        lower = parentPath(lower);
        spelt = spelt.substr(0, spelt.find_last_of('/'));
    }
    // Backwards, so parents enter order_ before their children, as restore() demands.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const auto key = lowerPath(*it);
        entries_[key] = Entry{*it, true, 0, {}};
        order_.push_back(key);
    }
    lock.unlock();
    (void)saveState();
}

void DropboxSimulator::addFile(const std::string& path, const std::string& bytes) {
    const auto parent = path.substr(0, path.find_last_of('/'));
    if (!parent.empty()) addFolder(parent);
    {
        std::lock_guard lock(mutex_);
        const auto local = nextLocalPath();
        std::ofstream(local, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const auto key = lowerPath(path);
        // A file that replaces another keeps its place in the listing but has a new local file, so
        // a download that already copied the old entry goes on reading the old bytes.
        if (!entries_.count(key)) order_.push_back(key);
        entries_[key] = Entry{path, false, bytes.size(), local};
    }
    (void)saveState();
}

void DropboxSimulator::addLargeFile(const std::string& path, std::uint64_t size) {
    const auto parent = path.substr(0, path.find_last_of('/'));
    if (!parent.empty()) addFolder(parent);
    std::unique_lock lock(mutex_);
    const auto local = nextLocalPath();
    std::ofstream out(local, std::ios::binary);
    std::string piece(1 << 20, '\0');
    // The alphabet restarts with each piece: 1048576 leaves 22 over 26, so a piece ends in 'v' and
    // the next begins with 'a'. A size of 2500000 takes two whole pieces and one of 402848 bytes.
    for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>('a' + i % 26);
    for (std::uint64_t left = size; left > 0;) {
        const auto n = std::min<std::uint64_t>(left, piece.size());
        out.write(piece.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
    const auto key = lowerPath(path);
    if (!entries_.count(key)) order_.push_back(key);
    entries_[key] = Entry{path, false, size, local};
    lock.unlock();
    (void)saveState();
}

void DropboxSimulator::seedSample() {
    addFile("/Welcome.pdf", "%PDF-1.4\n% sample\n");
    addFile("/Notes.txt", "Things to print.\n");
    addFile("/Photos/Beach.png", samplePicture());
    addFile("/Photos/Harbour.png", samplePicture());
    addFile("/Photos/Trip/Map.pdf", "%PDF-1.4\n% map\n");
    addFile("/Photos Old/Old.png", samplePicture());
    addFile("/Documents/Report.doc", "report");
    addFile("/Documents/Budget.xls", "budget");
    addFolder("/Empty");
}

void DropboxSimulator::scriptFault(const std::string& endpoint, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_.emplace_back(endpoint, fault);
}

std::optional<DropboxSimulator::Fault> DropboxSimulator::takeFault(const std::string& path) {
    std::lock_guard lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        // Matches by prefix, so a fault for "/2/files/list_folder" also meets
        // "/2/files/list_folder/continue". The earliest scripted match wins.
        if (path.rfind(it->first, 0) != 0) continue;
        Fault fault = it->second;
        // The copy above is needed because this may erase the element. With times 2, the first use
        // leaves 1 and the second removes the fault.
        if (--it->second.times <= 0) faults_.erase(it);
        return fault;
    }
    return std::nullopt;
}

void DropboxSimulator::releaseStalls() {
    std::lock_guard lock(mutex_);
    // Frees the requests waiting now. One that stalls later notes the new number and waits for the
    // next release.
    ++stallGeneration_;
    stallReleased_.notify_all();
}

void DropboxSimulator::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

bool DropboxSimulator::waitForRequestTo(const std::string& endpoint, std::size_t count,
                                        std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        {
            std::lock_guard lock(mutex_);
            // Counts exact paths, unlike takeFault(), and relies on the log: with keepRequestLog
            // off, or after clearLog(), earlier requests do not count.
            const auto n = std::count_if(log_.begin(), log_.end(),
                                         [&](const LoggedRequest& r) { return r.path == endpoint; });
            if (static_cast<std::size_t>(n) >= count) return true;
        }
        std::this_thread::yield();
    }
    return false;
}

bool DropboxSimulator::waitInStall() {
    std::unique_lock lock(mutex_);
    const auto generation = stallGeneration_;
    stallReleased_.wait(lock, [&] { return stopping_ || stallGeneration_ != generation; });
    return !stopping_;
}

void DropboxSimulator::setSlow(bool slow) {
    std::lock_guard lock(mutex_);
    slow_ = slow;
}

void DropboxSimulator::setPageSize(int size) {
    std::lock_guard lock(mutex_);
    // At least 1, since a page of 0 entries would report more to come without ever advancing.
    options_.pageSize = std::max(1, size);
}

int DropboxSimulator::liveTokenCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(tokens_.size());
}

void DropboxSimulator::revokeAllTokens() {
    std::lock_guard lock(mutex_);
    tokens_.clear();
}

std::vector<DropboxSimulator::LoggedRequest> DropboxSimulator::requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<DropboxSimulator::LoggedRequest> DropboxSimulator::requestsTo(const std::string& endpoint) const {
    std::lock_guard lock(mutex_);
    std::vector<LoggedRequest> out;
    for (const auto& r : log_) {
        if (r.path == endpoint) out.push_back(r);
    }
    return out;
}

void DropboxSimulator::clearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

namespace {

constexpr int kDropboxStateVersion = 1;

}  // namespace

std::string DropboxSimulator::stateText() const {
    // Under the lock. The root is made by the constructor; a file's bytes
    // stay in the root under the name kept for it.
    nlohmann::json entries = nlohmann::json::array();
    // Walks order_, not entries_, so that the listing order survives and each parent precedes its
    // children.
    for (const auto& key : order_) {
        const auto& e = entries_.at(key);
        entries.push_back({{"path", e.path},
                           {"folder", e.folder},
                           {"size", e.size},
                           {"local", e.local.filename().string()}});
    }
    nlohmann::json tokens = nlohmann::json::array();
    for (const auto& [digest, live] : tokens_) tokens.push_back(digest);
    const nlohmann::json json{
        {"version", kDropboxStateVersion}, {"nextFile", nextFile_}, {"entries", entries}, {"tokens", tokens}};
    return json.dump(2) + "\n";
}

void DropboxSimulator::restore(const nlohmann::json& json) {
    if (json.at("version").get<int>() != kDropboxStateVersion)
        throw std::runtime_error("a version this simulator does not know");
    std::lock_guard lock(mutex_);
    // The root stays because the file does not hold it, and top-level entries need it as their
    // parent in the check below.
    std::erase_if(entries_, [](const auto& item) { return !item.first.empty(); });
    order_.clear();
    tokens_.clear();
    for (const auto& item : json.at("entries")) {
        Entry e;
        e.path = item.at("path").get<std::string>();
        e.folder = item.at("folder").get<bool>();
        e.size = item.at("size").get<std::uint64_t>();
        e.local = keptLocalFile(options_.root, item.at("local").get<std::string>());
        const auto key = lowerPath(e.path);
        if (key.empty() || !entries_.count(parentPath(key)))
            throw std::runtime_error("\"" + e.path + "\" is not in a folder listed before it");
        order_.push_back(key);
        entries_[key] = std::move(e);
    }
    nextFile_ = json.at("nextFile").get<int>();
    for (const auto& digest : json.at("tokens")) tokens_[digest.get<std::string>()] = true;
}

bool DropboxSimulator::start() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }
    return kept_.start(
        options_.stateFile,
        [this] {
            return https_.start(options_.host, options_.port, [this](httplib::Server& s) { install(s); });
        },
        [this] { https_.stop(); });
}

void DropboxSimulator::stop() {
    if (!https_.running()) return;
    {
        std::lock_guard lock(mutex_);
        // Handlers held in waitInStall() must be woken before the server stops, or they would stay
        // occupied. The lock is released first because they need it to finish.
        stopping_ = true;
        stallReleased_.notify_all();
    }
    https_.stop();
    (void)saveState();
}

}  // namespace lumora::sim
