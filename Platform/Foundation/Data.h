#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Raw bytes: file contents, request bodies, digests.
using Data = std::vector<std::uint8_t>;

inline Data dataFromString(std::string_view text) {
    return Data(text.begin(), text.end());
}

inline std::string stringFromData(const Data& data) {
    return std::string(data.begin(), data.end());
}

// The bytes seen as text, without a copy; valid while `data` is unchanged.
inline std::string_view viewOfData(const Data& data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};  // NOLINT: bytes viewed as chars
}

}  // namespace platform
