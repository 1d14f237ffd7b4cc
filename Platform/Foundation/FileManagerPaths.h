#pragma once

#include <filesystem>
#include <optional>

#include "Platform/Foundation/Error.h"

namespace platform {

// The application's folders. Everything the application keeps lives under
// one data root:
//   <root>/Library     private state: the object store, secure store, user
//                      defaults, job files ("Print/")
//   <root>/Documents   files shared with the user
//   <root>/tmp         the temporary folder
// The root is, in this order: the folder given to setDataRoot(), the
// environment variable LUMORA_DATA_ROOT, $XDG_DATA_HOME/lumora, and
// ~/.local/share/lumora. Test binaries get a fresh root through the
// environment variable.
//
// Every folder is created with mode 0700 when missing, and an existing
// Library, Documents or tmp folder is narrowed to 0700, since private files
// are put there. The folder accessors never fail: when a folder cannot be
// created the path is returned all the same and the first write into it
// reports the failure.
class FileManagerPaths {
public:
    FileManagerPaths() = delete;

    static std::filesystem::path dataRoot();
    static void setDataRoot(std::optional<std::filesystem::path> root);

    static std::filesystem::path libraryDirectory();
    static std::filesystem::path documentsDirectory();
    static std::filesystem::path temporaryDirectory();

    // Creates the folder and its missing parents with mode 0700. Nothing on
    // success (the folder existing already counts as success).
    [[nodiscard]] static std::optional<Error> createPrivateDirectory(const std::filesystem::path& folder);
};

}  // namespace platform
