/*
 * Stores print data and file copies in job folders and removes them again. Each store by file name
 * makes a new job folder, puts one file in it and returns its path; if a step fails, the folder is
 * discarded and the caller gets nothing. Because the folder belongs to that one file, a stored
 * path is enough to find and remove both. Failures are logged and reported through the return
 * value, using the error_code forms of std::filesystem.
 */
#include "Sources/Model/LMFileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/SafeFileName.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/Helpers/JobFolders.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

void logStoreFailure(const std::string& why) {
    platform::Log::warning(platform::LogCategory::App, "cannot store a job file: " + why);
}

// The file's place in a job folder this call made; nothing when none could
// be made.
std::optional<fs::path> inNewJobFolder(std::string_view fileName) {
    // Every call asks for another folder, so two files of the same name do not meet.
    auto folder = PrintableContent::makePathForJob();
    if (!folder) {
        logStoreFailure("no job folder could be made");
        return std::nullopt;
    }
    // In std::filesystem an absolute right-hand side replaces the left one, and ".." climbs out of
    // the folder, so the name is not joined as it came.
    return *folder / platform::safeFileName(fileName);
}

// After a failed store into a new job folder: what was left of the file,
// then the folder, so that no empty job folder stays behind.
void discardNewJobFolder(const fs::path& file) {
    // The file may never have been created, so a failed removal is no news here. The folder is
    // taken from the path's parent, so the file must lie directly in its job folder.
    std::error_code ignored;
    fs::remove(file, ignored);
    JobFolders::removeFolder(file.parent_path());
}

// A query that fails counts as no file instead of throwing.
bool isStoredFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

}  // namespace

std::optional<fs::path> LMFileManager::writeDataToFilename(const platform::Data& data,
                                                           std::string_view fileName) {
    const auto target = inNewJobFolder(fileName);
    if (!target) return std::nullopt;
    auto written = writeDataToFilepath(data, *target);
    // writeDataToFilepath leaves folders alone, as its caller may have picked the place. Only this
    // method knows the folder is new, so the clean-up is done here.
    if (!written) discardNewJobFolder(*target);
    return written;
}

std::optional<fs::path> LMFileManager::writeDataToFilepath(const platform::Data& data,
                                                           const fs::path& filePath) {
    // AtomicFile removes its own temporary file when it fails, and the
    // caller's file is replaced only by a complete one.
    if (const auto error = platform::AtomicFile::write(filePath, platform::viewOfData(data))) {
        logStoreFailure(platform::describeError(*error));
        return std::nullopt;
    }
    if (!isStoredFile(filePath)) {
        logStoreFailure("the written file is not there");
        return std::nullopt;
    }
    return filePath;
}

std::optional<fs::path> LMFileManager::copyFileToSecureStorageWithFileName(const fs::path& sourcePath,
                                                                           std::string_view fileName) {
    const auto target = inNewJobFolder(fileName);
    if (!target) return std::nullopt;
    std::error_code error;
    // With copy_options::none an existing target is an error and is not overwritten. copy_file
    // follows a link at the source path; copyRegularFileToSecureStorageWithFileName is the variant
    // that refuses one.
    const bool copied = fs::copy_file(sourcePath, *target, fs::copy_options::none, error);
    if (!copied || error || !isStoredFile(*target)) {
        logStoreFailure(error ? "copy failed: " + error.message() : std::string("the copy is not there"));
        discardNewJobFolder(*target);
        return std::nullopt;
    }
    return target;
}

namespace {

// A descriptor closed when the holder goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Not copyable: two holders of one number would close it twice, and the second close could hit
    // a file opened since.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now; false when the close reported a failed write.
    bool close() {
        // The member is cleared first, so the destructor does not close the same number again.
        // Closing an empty holder counts as success.
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

// write may take less than it was given. If 40,000 of 65,536 bytes go out, the pointer moves on by
// 40,000 and the loop sends the other 25,536. A call broken off by a signal is repeated; a result
// of 0 ends the loop as a failure, so that it can't spin forever.
bool writeAll(int fd, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const auto written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Copies the open source into a new file at `target`; why not, or nothing.
std::optional<std::string> copyDescriptor(int source, const fs::path& target) {
    // O_EXCL makes the open fail if anything already has that name, and mode 0600 leaves the copy
    // to its owner alone. A failure further down leaves a partial file, which the caller removes.
    FileDescriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (out.get() < 0) return std::string("cannot create the copy: ") + std::strerror(errno);
    // Holds one block at a time, so memory use does not grow with the file. 150,000 bytes are read
    // as 65,536, 65,536 and 18,928, and the next read gives 0, the end.
    std::array<std::uint8_t, 64 * 1024> buffer{};
    for (;;) {
        const auto got = ::read(source, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::string("cannot read the file: ") + std::strerror(errno);
        if (got == 0) break;
        if (!writeAll(out.get(), buffer.data(), static_cast<std::size_t>(got)))
            return std::string("cannot write the copy: ") + std::strerror(errno);
    }
    // Some write errors show up only at fsync or close, so both must succeed before the copy
    // counts as done. If fsync fails, the destructor closes the file.
    if (::fsync(out.get()) != 0 || !out.close())
        return std::string("cannot finish the copy: ") + std::strerror(errno);
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> LMFileManager::copyRegularFileToSecureStorageWithFileName(const fs::path& sourcePath,
                                                                                  std::string_view fileName) {
    // Opened without following a link and without waiting on a pipe, then
    // asked what it is: what is copied is what was checked.
    FileDescriptor source(::open(sourcePath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    // The order matters: info is looked at only after fstat has filled it. This check also comes
    // before the job folder is made, so a refused source leaves no folder to clean up.
    if (source.get() < 0 || ::fstat(source.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        logStoreFailure("not a regular file to copy");
        return std::nullopt;
    }
    const auto target = inNewJobFolder(fileName);
    if (!target) return std::nullopt;
    // An empty `why` means the copy went through, and only then is the target looked at. If it is
    // not there, value_or supplies the text for the log.
    if (auto why = copyDescriptor(source.get(), *target); why || !isStoredFile(*target)) {
        logStoreFailure(why.value_or("the copy is not there"));
        discardNewJobFolder(*target);
        return std::nullopt;
    }
    return target;
}

// For paths returned by the storing methods. It removes the file's parent folder without asking
// whether a stored job names it, unlike discardJobFolder.
void LMFileManager::discardStoredFile(const fs::path& path) {
    discardNewJobFolder(path);
}

bool LMFileManager::discardDownloadFolder(const fs::path& path) {
    return discardJobFolder(path.parent_path());
}

bool LMFileManager::discardJobFolder(const fs::path& folder) {
    // Only a direct child of the print folder with a job folder's name goes further. The
    // comparison is on the path as written: with a slash at the end, parent_path gives the folder
    // itself, and the call returns false.
    if (folder.parent_path() != JobFolders::printFolder() ||
        !JobFolders::isJobFolderName(folder.filename().string()))
        return false;
    if (DataAccessHelper::isFolderNamedByStoredJob(folder)) {
        platform::Log::info(platform::LogCategory::App,
                            "a job folder is kept: a stored job names a file in it");
        return false;
    }
    // The entries are collected first, because whether a running directory_iterator notices
    // removals is left open by the standard. remove_all takes folders with their contents, and a
    // link as the link itself. The result is that of removeFolder alone.
    std::vector<fs::path> inside;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        inside.push_back(it->path());
    for (const auto& entry : inside) fs::remove_all(entry, error);
    return JobFolders::removeFolder(folder);
}

std::optional<platform::Data> LMFileManager::readDataFromSecureStorage(const fs::path& path) {
    // A folder opens like a file on Linux; it is nothing to read.
    std::error_code error;
    // A missing file, a folder and a failed read all give nothing; an empty file that can be read
    // gives empty data. The whole content is held in memory.
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    const auto text = platform::AtomicFile::read(path);
    if (!text) return std::nullopt;
    return platform::dataFromString(*text);
}

bool LMFileManager::fileExistsInSecureStorage(const fs::path& path) {
    std::error_code error;
    // True for a folder as well, so a true here does not promise that readDataFromSecureStorage
    // returns data. A failed query gives false.
    return fs::exists(path, error);
}

float LMFileManager::getSizeOfFileInSecureStorage(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    // 0 stands for an empty file and for a failed query alike. A float holds whole numbers exactly
    // only up to 16,777,216, so a file of 16,777,217 bytes is given as 16,777,216.
    return error ? 0.0F : static_cast<float>(size);
}

}  // namespace lumora
