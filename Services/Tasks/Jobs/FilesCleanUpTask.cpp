#include "Services/Tasks/Jobs/FilesCleanUpTask.h"

#include <set>
#include <string>
#include <vector>

#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/Helpers/JobFolders.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

std::string comparable(const fs::path& path) {
    return path.lexically_normal().string();
}

bool isRealFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

// The entries of a folder, listed without following links; nothing when it
// cannot be read.
std::vector<fs::path> entriesOf(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    return entries;
}

}  // namespace

FilesCleanUpTask::FilesCleanUpTask() : generation_(JobFolders::currentGeneration()) {}

HookResult FilesCleanUpTask::onMain() {
    cleanUpPrintFiles();
    return HookResult::Done;
}

void FilesCleanUpTask::cleanUpPrintFiles() {
    const fs::path root = JobFolders::printFolder();
    if (!isRealFolder(root)) return;

    std::vector<fs::path> storedFiles;
    std::vector<fs::path> emptyFolders;
    for (const auto& entry : entriesOf(root)) {
        // JobFolders makes and notes a folder in one step under its lock,
        // so a new folder listed here is always known as new.
        if (!isRealFolder(entry) || JobFolders::madeAfter(entry, generation_)) continue;
        auto inside = entriesOf(entry);
        if (inside.empty()) {
            emptyFolders.push_back(entry);
        } else {
            storedFiles.insert(storedFiles.end(), inside.begin(), inside.end());
        }
    }

    // Without the jobs every file would look unreferenced: a store that
    // cannot be read removes nothing.
    auto jobContext = context();
    if (!jobContext) return;
    platform::StoreError fetchError;
    auto jobs = DataAccessHelper::getJobHistoryOnContext(jobContext, &fetchError);
    if (!fetchError.domain.empty()) return;

    std::set<std::string> referenced;
    for (const auto& job : jobs) {
        for (const auto& file : job->Files()) {
            auto url = file->Url();
            if (url && !url->empty()) referenced.insert(comparable(*url));
        }
    }

    std::error_code ignored;
    for (const auto& file : storedFiles) {
        // remove_all removes a link itself and never walks through one.
        if (referenced.count(comparable(file)) == 0) fs::remove_all(file, ignored);
    }
    // Only while empty, and only when not handed out since the listing.
    for (const auto& folder : emptyFolders) JobFolders::removeFolder(folder, generation_);
    JobFolders::forgetMissingFolders();
}

}  // namespace lumora
