/*
 * Cuts cookie text at its commas, then rebuilds dates from neighbouring pieces.
 */
#include "Jobs/Checkout/CookieParser.h"

namespace lumora {

std::vector<std::string> CookieParser::cookiesInString(const std::string& text) {
    std::vector<std::string> pieces;
    std::string::size_type from = 0;
    while (true) {
        const auto comma = text.find(',', from);
        pieces.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    std::vector<std::string> cookies;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].find('=') != std::string::npos) {
            // "a=1; Expires=Wed, 21 Oct,b=2" gives "a=1; Expires=Wed", "a=1; Expires=Wed 21 Oct"
            // and "b=2"; empty text gives no entries.
            cookies.push_back(pieces[i]);
        } else if (i > 0) {
            // The rest of a date the split cut at its comma.
            cookies.push_back(pieces[i - 1] + pieces[i]);
        }
    }
    return cookies;
}

}  // namespace lumora
