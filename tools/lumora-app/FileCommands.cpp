/*
 * Fills the shared Documents folder with files, folders and links on a script's behalf. The word
 * after `file` picks the handler; adding a file reads the source whole into memory, then stores it
 * through shareFileBytes, the entry point for callers that already hold the bytes. New names pass
 * through safeFileName before they are joined to the folder. A returned string is the reason for a
 * refusal, and an empty answer means success.
 */
#include "tools/lumora-app/FileCommands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <system_error>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/SafeFileName.h"
#include "tools/lumora-app/CommandText.h"

namespace lumora::app {

namespace {

namespace fs = std::filesystem;

// More than any test file needs; a larger one is refused rather than held.
constexpr std::uintmax_t kLargestSharedFile = 64ULL * 1024 * 1024;
constexpr const char* kFileUsage = "file add PATH [NAME] | file folder NAME | file link NAME TARGET";

// The whole regular file at the path (a link is not followed, a pipe is not
// waited on); why not in `why`.
std::optional<std::string> readRegularFile(const fs::path& path, std::string& why) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a link. O_NONBLOCK lets a
    // pipe open at once instead of waiting for a writer, and the type check below then turns it
    // away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = "cannot open " + path.string();
        return std::nullopt;
    }
    struct stat info {};
    std::optional<std::string> bytes;
    // Asks the open descriptor, not the path, so the file checked is the one read even if the path
    // is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = path.string() + " is not a regular file";
    } else if (static_cast<std::uintmax_t>(info.st_size) > kLargestSharedFile) {
        why = path.string() + " is larger than 64 MiB";
    } else {
        std::string all;
        std::array<char, 64 * 1024> buffer{};
        ssize_t got = 0;
        while ((got = ::read(fd, buffer.data(), buffer.size())) > 0)
            all.append(buffer.data(), static_cast<std::size_t>(got));
        // A read error drops the bytes gathered so far, so the caller gets the whole content or
        // none.
        if (got < 0)
            why = "cannot read " + path.string();
        else
            bytes = std::move(all);
    }
    ::close(fd);
    return bytes;
}

fs::path documents() {
    const auto folder = platform::FileManagerPaths::documentsDirectory();
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder;
}

CommandAnswer addFile(const CommandWords& w) {
    const fs::path source = unquote(w[2]);
    // `file add /tmp/a.pdf` has three words, so the name is a.pdf; words from the fourth on
    // replace it.
    const std::string name = w.size() > 3 ? joinUnquoted(w, 3) : source.filename().string();
    std::string why;
    const auto bytes = readRegularFile(source, why);
    if (!bytes) return "file not added: " + why;
    if (auto refusal = shareFileBytes(name, *bytes)) return "file not added: " + *refusal;
    return std::nullopt;
}

CommandAnswer addFolder(const CommandWords& w) {
    const auto path = documents() / platform::safeFileName(joinUnquoted(w, 2));
    std::error_code error;
    fs::create_directory(path, error);
    // A directory already there sets no error, so repeating the command succeeds.
    if (error) return "folder not made: " + error.message();
    return std::nullopt;
}

CommandAnswer addLink(const CommandWords& w) {
    if (w.size() < 4) return kFileUsage;
    // The target stays below the data root: a script cannot point the
    // link at the machine's other files.
    const auto root = fs::weakly_canonical(platform::FileManagerPaths::dataRoot());
    // relative_path drops a leading slash; without that, joining "/etc" to the root would give
    // "/etc" itself. The target need not exist yet.
    const auto target = fs::weakly_canonical(root / fs::path(unquote(w[3])).relative_path());
    const auto rel = target.lexically_relative(root);
    // With a root of /data, "../x" resolves to /x, which is "../x" relative to the root, so its
    // first part is ".." and it is refused.
    if (rel.empty() || *rel.begin() == "..") return "link not made: the target must lie below the data root";
    const auto path = documents() / platform::safeFileName(unquote(w[2]));
    std::error_code error;
    fs::create_symlink(target, path, error);
    if (error) return "link not made: " + error.message();
    return std::nullopt;
}

}  // namespace

std::optional<std::string> shareFileBytes(std::string_view name, std::string_view bytes) {
    // Also catches a file that grew past the limit while being read, since the earlier check saw
    // only its size at opening.
    if (bytes.size() > kLargestSharedFile) return std::string("larger than 64 MiB");
    const auto path = documents() / platform::safeFileName(name);
    if (const auto error = platform::AtomicFile::write(path, bytes)) return platform::describeError(*error);
    return std::nullopt;
}

Command fileCommand() {
    return {.name = "file",
            .usage = "file add PATH [NAME]",
            .description =
                "copy a regular file into the shared Documents folder (also: file folder NAME, "
                "file link NAME TARGET below the data root)",
            .minArguments = 2,
            .handler = [](AppSession&, const CommandWords& w) -> CommandAnswer {
                if (w[1] == "add") return addFile(w);
                if (w[1] == "folder") return addFolder(w);
                if (w[1] == "link") return addLink(w);
                return kFileUsage;
            }};
}

}  // namespace lumora::app
