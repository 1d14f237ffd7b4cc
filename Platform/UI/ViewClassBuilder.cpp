/*
 * Turns an interface file's colour string into a Color; a malformed value gives nothing, which the
 * builder's colour setter reports as a refusal.
 */
#include "Platform/UI/ViewClassBuilder.h"

#include "Platform/Foundation/AsciiText.h"

namespace platform {

std::optional<Color> interfaceColor(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string& s = value.get_ref<const std::string&>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
    std::uint8_t parts[4] = {0, 0, 0, 255};
    // "#FF8000" has pairs at 1, 3 and 5, filling parts 0 to 2 with 255, 128, 0; alpha stays 255.
    for (std::size_t i = 1; i + 1 < s.size(); i += 2) {
        const int high = hexDigitValue(s[i]);
        const int low = hexDigitValue(s[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        parts[i / 2] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return Color{parts[0], parts[1], parts[2], parts[3]};
}

}  // namespace platform
