#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace lumora::sim {

// What a simulator keeps between runs, as one JSON file that only its owner
// may read (0600, in a 0700 folder), replaced whole, and written only when
// its text differs from what the file holds. Any thread.
class KeptStateFile {
public:
    explicit KeptStateFile(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const { return path_; }

    // Hands the file's JSON to `restore`; false when there is no file yet.
    // Throws std::runtime_error naming the file when it cannot be read, is
    // no JSON, or `restore` throws.
    bool load(const std::function<void(const nlohmann::json&)>& restore);
    // Answers why a write failed.
    std::optional<std::string> save(std::string text);

private:
    std::filesystem::path path_;
    std::mutex mutex_;
    std::string written_;
};

// What the Dropbox and Box simulators share of keeping their state: the
// file (none when its path is empty) is read once, at the first start,
// and written whole with the owner's text for it, taken under the owner's
// lock.
class KeptSimulatorState {
public:
    KeptSimulatorState(std::mutex& lock, std::function<std::string()> text,
                       std::function<void(const nlohmann::json&)> restore)
        : lock_(lock), text_(std::move(text)), restore_(std::move(restore)) {}

    // Takes the kept state, then `listen`s and writes the state at once (a
    // folder that cannot take it fails the start; `stopListening` then
    // ends the server). False, with error() saying why, when it cannot.
    bool start(const std::filesystem::path& path, const std::function<bool()>& listen,
               const std::function<void()>& stopListening);
    const std::string& error() const { return error_; }
    // Whether the first start found a file (and took what it holds).
    bool restored() const { return restored_; }
    // Writes the state now (a no-op without a file, or when nothing
    // changed); answers why it failed.
    std::optional<std::string> save();

private:
    std::mutex& lock_;
    std::function<std::string()> text_;
    std::function<void(const nlohmann::json&)> restore_;
    std::unique_ptr<KeptStateFile> file_;
    std::string error_;
    bool restored_ = false;
};

// A file's bytes kept under `root` by the name the state file gives: an
// empty name is no file; a name that is not a plain one (a folder in it,
// "..") throws std::runtime_error.
std::filesystem::path keptLocalFile(const std::filesystem::path& root, const std::string& name);

// The SHA-256 of a token, in hex: what a simulator keeps of a token it
// issued, so that its state file opens nothing.
std::string tokenDigest(const std::string& token);

}  // namespace lumora::sim
