/*
 * Walks photo folders, tells photos by their content, reads files within a size bound and derives
 * addresses from paths. A listing goes through forEachListedFile, which filters by name and lstat
 * data; photosInFolder then opens each remaining file through readPhotoBytes for the few leading
 * bytes that decide its kind. After a write, stampAsNewestInFolder walks the same folder to move
 * the new file's time past its neighbours, which is what makes the sort by time put it last, so it
 * must run once the file exists. No state is kept between calls: each one looks at the disk again.
 */
#include "Platform/Photos/PhotoFiles.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <tuple>

namespace platform::photos {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kSniffBytes = kPngSignature.size();
constexpr std::size_t kReadChunk = 64 * 1024;

std::int64_t nanosecondsOf(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Expects a count that is not negative, since a negative remainder is no valid tv_nsec; the one
// caller passes at least the present time. 1'500'000'000 gives 1 s and 500'000'000 ns.
timespec timespecOf(std::int64_t nanoseconds) {
    timespec time{};
    time.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
    time.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
    return time;
}

// Closes the descriptor when the read is over, however it ends.
class PhotoDescriptor {
public:
    explicit PhotoDescriptor(int fd) : fd_(fd) {}
    ~PhotoDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor number twice, the second time perhaps after it had
    // been given to another file.
    PhotoDescriptor(const PhotoDescriptor&) = delete;
    PhotoDescriptor& operator=(const PhotoDescriptor&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// The listed regular files of a folder (links and hidden names left out),
// with their lstat data; the folder's order.
template <typename Visit>
void forEachListedFile(const std::filesystem::path& folder, Visit&& visit) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return;
        const std::string name = it->path().filename().string();
        if (!isListedName(name)) continue;
        struct stat st {};
        // lstat judges the entry itself, so a link to a photo is passed over. An entry deleted
        // since the folder was read is skipped and the walk goes on.
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        visit(it->path(), name, st);
    }
}

}  // namespace

std::optional<PhotoKind> photoKindOfBytes(const Data& bytes) {
    // The size is tested first so that a shorter file is not indexed past its end; an empty one
    // simply has no kind.
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return PhotoKind::Jpeg;
    if (bytes.size() >= kPngSignature.size() &&
        std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin())) {
        return PhotoKind::Png;
    }
    return std::nullopt;
}

bool isListedName(std::string_view name) {
    return !name.empty() && name.front() != '.';
}

bool isRealFolder(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string pathIdentifier(std::string_view relativePath) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(relativePath.data(), relativePath.size(), digest.data(), &length, EVP_sha256(), nullptr) !=
            1 ||
        length < 16) {
        // SHA-256 is part of every OpenSSL build, FIPS providers included;
        // reaching this means the crypto library itself is broken.
        throw std::runtime_error("SHA-256 is not available");
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        // Sixteen bytes give 32 digits, and the four dashes bring the text to the 36 characters
        // reserved. The high half of a byte comes first: 0xAF is written as AF.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0F];
    }
    return text;
}

// Only the path is hashed: new content of the same kind under the same name keeps the address,
// while renaming the file or moving it to another album changes it.
std::string assetURLFor(std::string_view relativePath, PhotoKind kind) {
    const std::string ext = kind == PhotoKind::Png ? "PNG" : "JPG";
    return "assets-library://asset/asset." + ext + "?id=" + pathIdentifier(relativePath) + "&ext=" + ext;
}

std::vector<PhotoFile> photosInFolder(const std::filesystem::path& folder) {
    std::vector<PhotoFile> photos;
    forEachListedFile(folder,
                      [&](const std::filesystem::path& path, const std::string& name, const struct stat& st) {
                          // Eight bytes settle the kind, so a listing does not load whole photos.
                          // A prefix read skips the size limit, so a file above kMaxPhotoBytes is
                          // still listed although a full read refuses it.
                          const auto head = readPhotoBytes(path, false, kSniffBytes);
                          if (!head) return;
                          const auto kind = photoKindOfBytes(*head);
                          if (!kind) return;
                          photos.push_back(PhotoFile{path, name, *kind, nanosecondsOf(st.st_mtim)});
                      });
    std::sort(photos.begin(), photos.end(), [](const PhotoFile& a, const PhotoFile& b) {
        return std::tie(a.modifiedNanoseconds, a.name) < std::tie(b.modifiedNanoseconds, b.name);
    });
    return photos;
}

std::optional<std::vector<std::string>> albumFolderNames(const std::filesystem::path& photos) {
    struct stat st {};
    if (::lstat(photos.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::vector<std::string>{};
        return std::nullopt;
    }
    // The data comes from lstat, so a link in the place of the photos folder is refused here even
    // when it leads to a real folder.
    if (!S_ISDIR(st.st_mode)) return std::nullopt;
    std::error_code ec;
    std::filesystem::directory_iterator it(photos, ec);
    if (ec) return std::nullopt;
    std::vector<std::string> names;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return std::nullopt;
        const std::string name = it->path().filename().string();
        if (isListedName(name) && isRealFolder(it->path())) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<Data> readPhotoBytes(const std::filesystem::path& file, bool followLinks,
                                   std::optional<std::size_t> prefixBytes) {
    // O_NONBLOCK: a named pipe put where a photo was must not hang the read;
    // it is refused by the type check below.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
    const PhotoDescriptor descriptor(::open(file.c_str(), flags));
    if (descriptor.fd() < 0) return std::nullopt;
    struct stat st {};
    // The type is taken from the open descriptor, not from the path, so the file checked is the
    // one read below even if the name is given to another file meanwhile.
    if (::fstat(descriptor.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    if (!prefixBytes && static_cast<std::uint64_t>(st.st_size) > kMaxPhotoBytes) return std::nullopt;

    // One byte past the limit tells a file that grew after fstat from one
    // that fits.
    const std::size_t limit = prefixBytes ? *prefixBytes : kMaxPhotoBytes + 1;
    Data bytes;
    bytes.reserve(std::min<std::size_t>(limit, static_cast<std::size_t>(st.st_size)));
    while (bytes.size() < limit) {
        const std::size_t old = bytes.size();
        // The buffer grows by a piece and is then cut back to what read delivered. A short read is
        // not taken for the end; only a read of 0 bytes is.
        bytes.resize(old + std::min(kReadChunk, limit - old));
        const ssize_t n = ::read(descriptor.fd(), bytes.data() + old, bytes.size() - old);
        if (n < 0 && errno == EINTR) {
            bytes.resize(old);
            continue;
        }
        if (n < 0) return std::nullopt;
        bytes.resize(old + static_cast<std::size_t>(n));
        if (n == 0) break;
    }
    // A file of exactly 268,435,456 bytes passes; one that grew beyond that fills the extra byte
    // and is refused instead of being returned cut short.
    if (!prefixBytes && bytes.size() > kMaxPhotoBytes) return std::nullopt;
    return bytes;
}

std::optional<Error> stampAsNewestInFolder(const std::filesystem::path& file) {
    const std::string ownName = file.filename().string();
    std::int64_t newest = std::numeric_limits<std::int64_t>::min();
    forEachListedFile(file.parent_path(),
                      [&](const std::filesystem::path&, const std::string& name, const struct stat& st) {
                          // The file's own time is left out, or stamping it again would push it 1
                          // ns past itself. Other listed files count whether or not they are
                          // photos.
                          if (name != ownName) newest = std::max(newest, nanosecondsOf(st.st_mtim));
                      });
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::int64_t stamp = nanosecondsOf(now);
    // A neighbour dated ahead of the clock wins: with newest at 5,000 and now at 4,000 the stamp
    // is 5,001. With no other file the starting minimum remains and the present time is used.
    if (newest != std::numeric_limits<std::int64_t>::min()) stamp = std::max(stamp, newest + 1);

    // The first entry is the access time, left as it is; the second is the modification time that
    // photosInFolder sorts by.
    const std::array<timespec, 2> times = {timespec{0, UTIME_OMIT}, timespecOf(stamp)};
    if (::utimensat(AT_FDCWD, file.c_str(), times.data(), AT_SYMLINK_NOFOLLOW) != 0) {
        // Saved at once, because building the message may itself change errno.
        const int err = errno;
        return Error{kPosixErrorDomain, err,
                     "Cannot set the time of " + file.string() + ": " + std::strerror(err)};
    }
    return std::nullopt;
}

}  // namespace platform::photos
