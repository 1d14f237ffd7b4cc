#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace lumora {

// The layout of the job files: every file to print lies alone in a job folder
// "Print/<UUID>" inside the application's Library folder. The content sources
// make the folders (PrintableContent::getPathForJob), the clean-up task walks
// them. Class operations only.
class JobFolders {
public:
    JobFolders() = delete;

    // Library/Print, the folder of every job folder. The shell creates it at
    // launch; nothing here does.
    static std::filesystem::path printFolder();

    // Whether the text is a job folder's name: a UUID in its 36-character
    // text form (hex digits, hyphens at places 9, 14, 19 and 24).
    static bool isJobFolderName(std::string_view name);

    // The path of the job folder named `guid` inside printFolder(); nothing
    // when `guid` is not a job folder's name, so that no text from elsewhere
    // can name a folder outside Print.
    static std::optional<std::filesystem::path> jobFolderPath(std::string_view guid);
};

}  // namespace lumora
