/*
 * Finds the folder that holds the application's resources and turns a resource name into the path
 * of an existing file there. The folder is worked out anew on each call, so a changed override
 * takes effect at the next lookup. That override is the state shared between threads, and it is
 * read and written under one mutex.
 */
#include "Platform/Foundation/MainBundle.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

namespace platform {

namespace {

std::mutex& folderMutex() {
    static std::mutex m;
    return m;
}

std::optional<std::filesystem::path>& folderOverride() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

std::filesystem::path executableFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, the working directory stands in for the executable's folder.
    if (ec) return std::filesystem::current_path(ec);
    return exe.parent_path();
}

}  // namespace

std::filesystem::path MainBundle::resourcesFolder() {
    {
        std::lock_guard lock(folderMutex());
        if (folderOverride()) return *folderOverride();
    }
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("LUMORA_RESOURCES_DIR"); env != nullptr && *env != '\0') return env;
    return executableFolder() / "Resources";
}

void MainBundle::setResourcesFolder(std::optional<std::filesystem::path> folder) {
    std::lock_guard lock(folderMutex());
    folderOverride() = std::move(folder);
}

std::optional<std::filesystem::path> MainBundle::pathForResource(std::string_view name,
                                                                 std::string_view type) {
    std::string file(name);
    if (!type.empty()) {
        file += '.';
        file += type;
    }
    // Resource names are the system's own, but a name with a folder part
    // would reach outside the resources; refuse it.
    if (file.empty() || file.find('/') != std::string::npos || file == "." || file == "..")
        return std::nullopt;
    auto path = resourcesFolder() / file;
    std::error_code ec;
    // The error code form answers false for a missing file instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

}  // namespace platform
