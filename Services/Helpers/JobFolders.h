#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>

namespace lumora {

// The layout of the job files: every file to print lies alone in a job folder
// "Print/<UUID>" inside the application's Library folder. The content sources
// make the folders (PrintableContent::makePathForJob, getPathForJob), the
// clean-up task walks them. Class operations only; they may run on any
// thread.
//
// The job folders this process makes are noted in a process-wide record,
// each under the next number of a counter. A clean-up waits in its queue
// while the sources go on writing: it takes the counter's value when it is
// queued and spares every folder noted with a later number, so files stored
// after it was queued are never its to remove. Folders of earlier runs of
// the process are not in the record.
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

    enum class Making { Made, Existed, Failed };
    // Makes the folder (mode 0700, no intermediate folders) and notes it
    // under the next number. A real folder already there is noted again, as
    // it is handed out to take a file now. Making and noting happen under
    // the record's lock, so a clean-up never lists a folder that is not
    // noted yet.
    [[nodiscard]] static Making makeFolder(const std::filesystem::path& folder);

    // The number of the last folder noted (0 before the first).
    static std::uint64_t currentGeneration();

    // Whether the folder is noted with a number after `generation`.
    static bool madeAfter(const std::filesystem::path& folder, std::uint64_t generation);

    // Removes the folder while it is empty and not noted after `generation`
    // (by default whenever it is empty), and drops it from the record.
    // Answers whether it was removed.
    static bool removeFolder(const std::filesystem::path& folder,
                             std::uint64_t generation = std::numeric_limits<std::uint64_t>::max());

    // Drops the folders that are gone (removed with Print, say) from the
    // record, so that it does not grow without end.
    static void forgetMissingFolders();
};

}  // namespace lumora
