#include "Services/Helpers/JobFolders.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

#include "Platform/Foundation/FileManagerPaths.h"

namespace lumora {
namespace {

// The folders this process made, by their normalised path, with the number
// each was noted under.
struct FolderRecord {
    std::mutex mutex;
    std::uint64_t counter = 0;
    std::map<std::string, std::uint64_t> numbers;
};

FolderRecord& record() {
    static FolderRecord shared;
    return shared;
}

std::string recordKey(const std::filesystem::path& folder) {
    return folder.lexically_normal().string();
}

bool isRealJobFolder(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::symlink_status(path, error));
}

}  // namespace

std::filesystem::path JobFolders::printFolder() {
    return platform::FileManagerPaths::libraryDirectory() / "Print";
}

bool JobFolders::isJobFolderName(std::string_view name) {
    if (name.size() != 36) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPlace ? name[i] != '-' : !std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

std::optional<std::filesystem::path> JobFolders::jobFolderPath(std::string_view guid) {
    if (!isJobFolderName(guid)) return std::nullopt;
    return printFolder() / std::string(guid);
}

JobFolders::Making JobFolders::makeFolder(const std::filesystem::path& folder) {
    auto& shared = record();
    std::lock_guard lock(shared.mutex);
    // Job files are private to the user. Without Print the creation fails:
    // the shell makes it at launch, and a missing one means no job files.
    Making outcome = Making::Made;
    if (::mkdir(folder.c_str(), 0700) != 0) {
        if (errno != EEXIST || !isRealJobFolder(folder)) return Making::Failed;
        outcome = Making::Existed;
    }
    shared.numbers[recordKey(folder)] = ++shared.counter;
    return outcome;
}

std::uint64_t JobFolders::currentGeneration() {
    auto& shared = record();
    std::lock_guard lock(shared.mutex);
    return shared.counter;
}

bool JobFolders::madeAfter(const std::filesystem::path& folder, std::uint64_t generation) {
    auto& shared = record();
    std::lock_guard lock(shared.mutex);
    const auto found = shared.numbers.find(recordKey(folder));
    return found != shared.numbers.end() && found->second > generation;
}

bool JobFolders::removeFolder(const std::filesystem::path& folder, std::uint64_t generation) {
    auto& shared = record();
    std::lock_guard lock(shared.mutex);
    const auto found = shared.numbers.find(recordKey(folder));
    if (found != shared.numbers.end() && found->second > generation) return false;
    // remove() takes a folder only while it is empty, and a link only as a link.
    std::error_code error;
    if (!std::filesystem::remove(folder, error) || error) return false;
    if (found != shared.numbers.end()) shared.numbers.erase(found);
    return true;
}

void JobFolders::forgetMissingFolders() {
    auto& shared = record();
    std::lock_guard lock(shared.mutex);
    for (auto it = shared.numbers.begin(); it != shared.numbers.end();) {
        it = isRealJobFolder(it->first) ? std::next(it) : shared.numbers.erase(it);
    }
}

}  // namespace lumora
