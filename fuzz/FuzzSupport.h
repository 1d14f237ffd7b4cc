#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace lumora::fuzz {

// Once per fuzzing process (every target's LLVMFuzzerInitialize, defined
// with it): the calling thread becomes the main thread, and the process gets
// a private data root (in memory where /dev/shm exists), removed when the
// process ends.
void setUpProcess();
const std::filesystem::path& dataRoot();

// Stops the run on a broken property: libFuzzer saves the input that broke
// it as a finding.
[[noreturn]] void fail(std::string_view what, std::string_view detail = {});
inline void require(bool holds, std::string_view what, std::string_view detail = {}) {
    if (!holds) fail(what, detail);
}

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace lumora::fuzz
