#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "Services/Helpers/JobFolders.h"

namespace lumora::test {

// The job folders under Print now.
inline std::set<std::filesystem::path> jobFoldersNow() {
    std::set<std::filesystem::path> folders;
    std::error_code error;
    for (std::filesystem::directory_iterator it(JobFolders::printFolder(), error), end; !error && it != end;
         it.increment(error)) {
        if (JobFolders::isJobFolderName(it->path().filename().string())) folders.insert(it->path());
    }
    return folders;
}

// The job folders made since `before` that hold none of `kept` (the files a
// screen keeps): what a cancelled or failed download left behind.
inline std::set<std::filesystem::path> foldersLeftBehind(const std::set<std::filesystem::path>& before,
                                                         const std::vector<std::string>& kept) {
    std::set<std::filesystem::path> holding;
    for (const auto& file : kept) holding.insert(std::filesystem::path(file).parent_path());
    std::set<std::filesystem::path> left;
    for (const auto& folder : jobFoldersNow())
        if (!before.count(folder) && !holding.count(folder)) left.insert(folder);
    return left;
}

}  // namespace lumora::test
