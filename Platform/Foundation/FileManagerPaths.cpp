/*
 * Resolves the data root afresh on each call and makes the wanted subfolder on the way out. An
 * override kept under a mutex wins over the environment, which wins over the home directory.
 * Accessors drop creation errors; a caller who needs them uses createPrivateDirectory().
 */
#include "Platform/Foundation/FileManagerPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace platform {

namespace {

std::mutex& rootMutex() {
    static std::mutex m;
    return m;
}

std::optional<std::filesystem::path>& rootOverride() {
    static std::optional<std::filesystem::path> root;
    return root;
}

std::filesystem::path homeDirectory() {
    // An empty HOME counts as unset, so the account database is asked next.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    // No home at all (a stripped service account): keep the data beside the
    // working directory rather than in a shared place.
    return std::filesystem::current_path();
}

std::filesystem::path subfolder(const char* name) {
    std::filesystem::path folder = FileManagerPaths::dataRoot() / name;
    // No error means the folder exists, whether new or old, so its mode is still to be checked.
    if (!FileManagerPaths::createPrivateDirectory(folder)) {
        // An older run (or an unpacked backup) may have left the folder open
        // to others; the files we put there are private.
        struct stat st {};
        // lstat does not follow a link, so a link in the folder's place is left alone, as is a
        // folder of another user. Mode 0750 has group bits under 077 and becomes 0700.
        if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
            (st.st_mode & 077) != 0) {
            ::chmod(folder.c_str(), 0700);
        }
    }
    return folder;
}

}  // namespace

std::filesystem::path FileManagerPaths::dataRoot() {
    {
        std::lock_guard lock(rootMutex());
        if (rootOverride()) return *rootOverride();
    }
    if (const char* env = std::getenv("LUMORA_DATA_ROOT"); env != nullptr && *env != '\0') return env;
    // Only an absolute path is taken; a relative one falls through to the home directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        return std::filesystem::path(xdg) / "lumora";
    }
    return homeDirectory() / ".local" / "share" / "lumora";
}

void FileManagerPaths::setDataRoot(std::optional<std::filesystem::path> root) {
    std::lock_guard lock(rootMutex());
    rootOverride() = std::move(root);
}

std::filesystem::path FileManagerPaths::libraryDirectory() {
    return subfolder("Library");
}

std::filesystem::path FileManagerPaths::documentsDirectory() {
    return subfolder("Documents");
}

std::filesystem::path FileManagerPaths::temporaryDirectory() {
    return subfolder("tmp");
}

std::optional<Error> FileManagerPaths::createPrivateDirectory(const std::filesystem::path& folder) {
    if (folder.empty()) return Error{kCocoaErrorDomain, EINVAL, "Empty folder path."};
    std::filesystem::path built;
    // Builds the path piece by piece: "/a/b" tries "/", "/a", then "/a/b". Parents that already
    // exist keep their mode.
    for (const auto& element : folder) {
        built /= element;
        if (::mkdir(built.c_str(), 0700) == 0) continue;
        // Saved at once, since later library calls may overwrite errno.
        const int err = errno;
        if (err != EEXIST) {
            return Error{kPosixErrorDomain, err,
                         "Cannot create folder " + built.string() + ": " + std::strerror(err)};
        }
        struct stat st {};
        // EEXIST also comes back for a plain file. stat follows links, so a link to a folder
        // passes.
        if (::stat(built.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            return Error{kPosixErrorDomain, ENOTDIR, "Not a folder: " + built.string()};
        }
    }
    return std::nullopt;
}

}  // namespace platform
