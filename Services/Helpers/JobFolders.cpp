#include "Services/Helpers/JobFolders.h"

#include <cctype>

#include "Platform/Foundation/FileManagerPaths.h"

namespace lumora {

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

}  // namespace lumora
