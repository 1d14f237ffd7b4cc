// The bundle's information dictionary, kept apart from the folder lookup so
// that only this file reads JSON.
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

#include "Platform/Foundation/MainBundle.h"

namespace platform {
namespace {

// A resource of ours; anything larger is not the information dictionary.
constexpr std::uintmax_t kMaxInfoFileSize = 256 * 1024;

}  // namespace

std::optional<std::string> MainBundle::objectForInfoDictionaryKey(std::string_view key) {
    const auto path = pathForResource("Info", "json");
    if (!path) return std::nullopt;
    std::error_code ec;
    const auto size = std::filesystem::file_size(*path, ec);
    if (ec || size > kMaxInfoFileSize) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto info = nlohmann::json::parse(text, nullptr, false);
    if (info.is_discarded() || !info.is_object()) return std::nullopt;
    const auto member = info.find(std::string(key));
    if (member == info.end() || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

std::string MainBundle::applicationVersion() {
    return objectForInfoDictionaryKey("CFBundleShortVersionString").value_or("") + "." +
           objectForInfoDictionaryKey("CFBundleVersion").value_or("");
}

}  // namespace platform
