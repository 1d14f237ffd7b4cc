#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "Platform/Foundation/Error.h"

namespace platform {

// Whole-file writes that never leave a half-written file behind: the bytes go
// to a new temporary file in the same folder, which is flushed to the disk
// and then renamed over the target, and the folder is flushed too. A crash at
// any point leaves either the previous file or the new one, complete.
class AtomicFile {
public:
    AtomicFile() = delete;

    // Writes `bytes` to `path` with the given permission bits. The folder
    // must exist. Nothing on success.
    [[nodiscard]] static std::optional<Error> write(const std::filesystem::path& path, std::string_view bytes,
                                                    mode_t mode = 0600);

    // Like write(), but only when nothing exists at `path` yet: the complete
    // file appears at once or not at all, and an existing file is never
    // replaced (error code EEXIST).
    [[nodiscard]] static std::optional<Error> create(const std::filesystem::path& path,
                                                     std::string_view bytes, mode_t mode = 0600);

    // The whole file, or nothing when it cannot be read (missing included).
    static std::optional<std::string> read(const std::filesystem::path& path);

    // Test hook: called once the temporary file is complete and flushed, just
    // before the rename. Returning false makes the write fail there, as a
    // crash or a full disk would. Process-wide; pass an empty function to
    // remove it.
    using BeforeRenameHook = std::function<bool(const std::filesystem::path& temporaryFile)>;
    static void setBeforeRenameHookForTesting(BeforeRenameHook hook);
};

}  // namespace platform
