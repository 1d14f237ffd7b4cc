#include "Platform/Foundation/SafeFileName.h"

#include <climits>

namespace platform {
namespace {

// The longest file name the usual Linux file systems take, in bytes.
constexpr std::size_t kMaxNameBytes = NAME_MAX;
// An extension longer than this is not kept whole when a name is cut.
constexpr std::size_t kMaxKeptExtension = 16;

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The longest prefix of `text` of at most `bytes` bytes that ends on a
// character boundary.
std::string_view cutAtCharacter(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && isContinuationByte(text[end])) --end;
    return text.substr(0, end);
}

}  // namespace

std::string safeFileName(std::string_view name, std::string_view fallback) {
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    std::string kept;
    kept.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) continue;
        kept.push_back(c);
    }
    if (kept.empty() || kept == "." || kept == "..") return std::string(fallback);
    if (kept.size() <= kMaxNameBytes) return kept;

    const auto dot = kept.rfind('.');
    std::string_view extension;
    if (dot != std::string::npos && dot > 0 && kept.size() - dot <= kMaxKeptExtension) {
        extension = std::string_view(kept).substr(dot);
    }
    const std::string_view stem = std::string_view(kept).substr(0, kept.size() - extension.size());
    std::string cut(cutAtCharacter(stem, kMaxNameBytes - extension.size()));
    cut += extension;
    return cut;
}

}  // namespace platform
