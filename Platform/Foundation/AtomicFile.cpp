#include "Platform/Foundation/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace platform {

namespace {

std::mutex& hookMutex() {
    static std::mutex m;
    return m;
}

AtomicFile::BeforeRenameHook& hook() {
    static AtomicFile::BeforeRenameHook h;
    return h;
}

Error posixError(int err, const std::string& what) {
    return Error{kPosixErrorDomain, err, what + ": " + std::strerror(err)};
}

// Closes the descriptor and removes the temporary file unless released.
class TemporaryFile {
public:
    TemporaryFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }
    int closeNow() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }
    void release() { path_.clear(); }

private:
    int fd_;
    std::filesystem::path path_;
};

std::optional<Error> writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return posixError(errno, "write");
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

constexpr std::size_t kTemporaryNameHint = 64;

// Makes the complete, flushed and closed temporary file beside `path` that
// write() renames and create() links into place.
std::optional<Error> writeTemporary(const std::filesystem::path& path, std::string_view bytes, mode_t mode,
                                    std::optional<TemporaryFile>& temp) {
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // The target's name only hints at what the temporary file is for: cut
    // short, so that a target of the longest name a file system takes still
    // has a temporary file whose name fits.
    std::string hint = path.filename().string();
    if (hint.size() > kTemporaryNameHint) hint.resize(kTemporaryNameHint);
    std::string pattern = (folder / ("." + hint + ".tmp-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return posixError(errno, "Cannot create a temporary file beside " + path.string());
    temp.emplace(fd, name.data());

    if (::fchmod(temp->fd(), mode) != 0) return posixError(errno, "fchmod");
    if (auto err = writeAll(temp->fd(), bytes)) return err;
    if (::fsync(temp->fd()) != 0) return posixError(errno, "fsync");
    if (temp->closeNow() != 0) return posixError(errno, "close");
    return std::nullopt;
}

// The new name lives in the folder's entry list; flush it so that it
// survives a power cut. Failure here cannot undo the write, so it is not
// reported.
void syncFolderOf(const std::filesystem::path& path) {
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    if (const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace

std::optional<Error> AtomicFile::write(const std::filesystem::path& path, std::string_view bytes,
                                       mode_t mode) {
    std::optional<TemporaryFile> temp;
    if (auto err = writeTemporary(path, bytes, mode, temp)) return err;

    BeforeRenameHook current;
    {
        std::lock_guard lock(hookMutex());
        current = hook();
    }
    if (current && !current(temp->path())) {
        return Error{kPosixErrorDomain, EIO, "Write of " + path.string() + " interrupted before the rename."};
    }

    if (::rename(temp->path().c_str(), path.c_str()) != 0)
        return posixError(errno, "rename to " + path.string());
    temp->release();
    syncFolderOf(path);
    return std::nullopt;
}

std::optional<Error> AtomicFile::create(const std::filesystem::path& path, std::string_view bytes,
                                        mode_t mode) {
    std::optional<TemporaryFile> temp;
    if (auto err = writeTemporary(path, bytes, mode, temp)) return err;
    // link() fails when the name exists, so of two creators only one wins
    // and the other's content never replaces it.
    if (::link(temp->path().c_str(), path.c_str()) != 0) return posixError(errno, "link to " + path.string());
    syncFolderOf(path);
    return std::nullopt;
}

std::optional<std::string> AtomicFile::read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(buffer).str();
}

void AtomicFile::setBeforeRenameHookForTesting(BeforeRenameHook h) {
    std::lock_guard lock(hookMutex());
    hook() = std::move(h);
}

}  // namespace platform
