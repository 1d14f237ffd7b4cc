/*
 * Carries a simulator's state from one run to the next as JSON text on disk.
 * KeptSimulatorState::start() loads it through KeptStateFile, opens the port and saves at once;
 * later saves take the same path. The owner's mutex guards the making of the text, and the file's
 * own mutex guards the write and the copy of what was last written.
 */
#include "Simulator/KeptStateFile.h"

#include <openssl/evp.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileManagerPaths.h"

namespace lumora::sim {

bool KeptStateFile::load(const std::function<void(const nlohmann::json&)>& restore) {
    std::error_code missing;
    if (!std::filesystem::exists(path_, missing)) return false;
    const auto text = platform::AtomicFile::read(path_);
    if (!text) throw std::runtime_error("cannot read " + path_.string());
    try {
        restore(nlohmann::json::parse(*text));
    } catch (const std::exception& e) {
        throw std::runtime_error(path_.string() + " is not a simulator's state: " + e.what());
    }
    // Remembered only once restore has accepted the text, so a following save() of identical text
    // writes nothing.
    std::lock_guard lock(mutex_);
    written_ = *text;
    return true;
}

std::optional<std::string> KeptStateFile::save(std::string text) {
    std::lock_guard lock(mutex_);
    if (text == written_) return std::nullopt;
    if (auto error = platform::FileManagerPaths::createPrivateDirectory(path_.parent_path()))
        return "cannot make " + path_.parent_path().string() + ": " + error->description;
    if (auto error = platform::AtomicFile::write(path_, text, 0600))
        return "cannot write " + path_.string() + ": " + error->description;
    // Set only after the write succeeded, so a failed save is tried again even with the same text.
    written_ = std::move(text);
    return std::nullopt;
}

bool KeptSimulatorState::start(const std::filesystem::path& path, const std::function<bool()>& listen,
                               const std::function<void()>& stopListening) {
    error_.clear();
    // A second start goes on with the state in memory.
    if (!path.empty() && !file_) {
        auto opened = std::make_unique<KeptStateFile>(path);
        try {
            restored_ = opened->load(restore_);
        } catch (const std::exception& e) {
            error_ = std::string(e.what()) + " (remove it to start afresh)";
            return false;
        }
        // Kept only after a successful load: a start that failed to load reads the file again next
        // time, while one that failed later goes on from memory.
        file_ = std::move(opened);
    }
    if (!listen()) {
        error_ = "no port to listen on";
        return false;
    }
    if (auto failed = save()) {
        error_ = *failed;
        stopListening();
        return false;
    }
    return true;
}

// Takes the owner's lock itself, so the caller must not hold it. The lock is released before the
// disk is touched.
std::optional<std::string> KeptSimulatorState::save() {
    if (!file_) return std::nullopt;
    std::string text;
    {
        std::lock_guard lock(lock_);
        text = text_();
    }
    return file_->save(std::move(text));
}

std::filesystem::path keptLocalFile(const std::filesystem::path& root, const std::string& name) {
    if (name.empty()) return {};
    // Refusing every slash also keeps out absolute names, which would replace root altogether when
    // joined to it.
    if (name == "." || name == ".." || name.find('/') != std::string::npos)
        throw std::runtime_error("a file kept outside its folder: " + name);
    return root / name;
}

std::string tokenDigest(const std::string& token) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(token.data(), token.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // SHA-256 gives 32 bytes, hence 64 digits, high half of each byte first: 0x3f becomes "3f".
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

}  // namespace lumora::sim
