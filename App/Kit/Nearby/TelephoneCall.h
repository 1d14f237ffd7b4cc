#pragma once

#include <optional>
#include <string>

namespace lumora {

// Telephone numbers from service data are dialled the same way on every
// screen: "telprompt://" followed by the number's digits and "+*#-" only
// (brackets, blanks and anything else that could change the address are
// dropped), asked of the application's URL policy. Main thread only.
class TelephoneCall {
public:
    // The address for a number; nothing when no digit is left.
    static std::optional<std::string> addressFor(const std::string& number);
    // Asks the application to open it; false when there is no address or
    // the application refused (the caller shows "notification29").
    static bool dial(const std::string& number);
};

}  // namespace lumora
