#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "Platform/Foundation/Data.h"

namespace lumora {

// Where the content sources put the files to print: every stored file lies
// alone in a job folder of its own, Library/Print/<UUID>/, made by
// PrintableContent::makePathForJob, so two files of one name never collide.
// Files are handed on as file addresses (paths); nothing here throws.
//
// A store answers nothing when it failed (the folder could not be made, a
// short write, a full disk, no permission, or no file there afterwards), so
// that the caller ends with an error instead of handing an empty file on to
// printing; the log keeps why. A failed store leaves no job folder behind.
//
// A file name given here may come from outside (a shared file, a download,
// a clipboard item): it is reduced to a plain file name inside its job
// folder, so no name can write outside it.
class LMFileManager {
public:
    LMFileManager() = delete;

    // Writes the bytes atomically as `fileName` in a new job folder and
    // answers the file's address.
    static std::optional<std::filesystem::path> writeDataToFilename(const platform::Data& data,
                                                                    std::string_view fileName);
    // Writes the bytes atomically to `filePath` (a path the caller chose, in
    // a folder the caller made) and answers it. A failed write leaves the
    // previous file as it was and removes nothing of the caller's.
    static std::optional<std::filesystem::path> writeDataToFilepath(const platform::Data& data,
                                                                    const std::filesystem::path& filePath);
    // Copies the file at `sourcePath` as `fileName` into a new job folder
    // and answers the copy's address.
    static std::optional<std::filesystem::path> copyFileToSecureStorageWithFileName(
        const std::filesystem::path& sourcePath, std::string_view fileName);
    // The same for a file from outside (the shared Documents folder): only
    // a regular file is copied, never through a link (a link there could
    // point into Library), and a short or failed write answers nothing.
    static std::optional<std::filesystem::path> copyRegularFileToSecureStorageWithFileName(
        const std::filesystem::path& sourcePath, std::string_view fileName);
    // A stored file is already in its job folder: both answer their argument.
    static std::filesystem::path moveFileToSecureStorage(const std::filesystem::path& path) { return path; }
    static std::filesystem::path findFileInSecureStorage(const std::filesystem::path& path) { return path; }

    // Takes away a stored file and its job folder, which holds nothing
    // else (a print run that failed part way removes what it made).
    static void discardStoredFile(const std::filesystem::path& path);
    // Takes away the job folder a download into `path` was given, with
    // whatever the transfer left there (its part file, or a file that came
    // too late to be kept): a cancelled or failed download leaves no job
    // folder behind. A path outside a job folder changes nothing, and so
    // does a folder in which a stored job names a file (the same mail part
    // or cached cloud file handed on again): that job may still need it.
    // Reads the store; any thread. Answers whether the folder went.
    static bool discardDownloadFolder(const std::filesystem::path& path);
    // The same for the job folder itself, with whatever lies in it.
    static bool discardJobFolder(const std::filesystem::path& folder);

    // The whole file, or nothing when it cannot be read.
    static std::optional<platform::Data> readDataFromSecureStorage(const std::filesystem::path& path);
    // Whether a file or folder is at the path.
    static bool fileExistsInSecureStorage(const std::filesystem::path& path);
    // The file's size in bytes; 0 when there is none.
    static float getSizeOfFileInSecureStorage(const std::filesystem::path& path);
};

}  // namespace lumora
