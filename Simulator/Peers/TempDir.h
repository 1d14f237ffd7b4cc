#pragma once

#include <filesystem>
#include <string>

namespace lumora::peers {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "lumora");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The whole content of a file, read as bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

}  // namespace lumora::peers
