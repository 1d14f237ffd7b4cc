#pragma once

#include <string>
#include <vector>

namespace lumora {

// Splits the cookie text of a job's checkout step ("FIN" transaction) into
// single Set-Cookie values. The service joins its cookies with ",", which
// also stands in the expiry dates the cookies carry ("Expires=Wed, 21 Oct
// ..."), so a piece without "=" is taken for the rest of a date and joined
// to the raw piece before it.
class CookieParser {
public:
    CookieParser() = delete;

    // The text is split at every ","; no piece is trimmed. A piece holding
    // "=" is a cookie as it is. A piece without "=" is appended (no
    // separator) to a copy of the raw piece before it, and that joined text
    // follows the earlier entries, which keep the cut piece as well; a first
    // piece without "=" is dropped. So a dated cookie gives two entries, the
    // cut one first, and a store that takes them in order ends with the
    // whole one (same name, domain and path).
    static std::vector<std::string> cookiesInString(const std::string& text);
};

}  // namespace lumora
