#include "App/Kit/Nearby/TelephoneCall.h"

#include "Platform/UI/Application.h"
#include "Platform/UI/MainThreadCheck.h"

namespace lumora {

namespace {

constexpr const char* kTelephoneScheme = "telprompt://";

bool isDialDigit(char c) {
    return c >= '0' && c <= '9';
}

// What a keypad can send besides digits. Everything else (brackets,
// blanks, letters, and the ";", "/", "?" or "@" that would start a
// parameter, a path or a query) stays out of the address.
bool isDialSign(char c) {
    return c == '+' || c == '*' || c == '#' || c == '-';
}

}  // namespace

std::optional<std::string> TelephoneCall::addressFor(const std::string& number) {
    std::string kept;
    bool anyDigit = false;
    for (char c : number) {
        if (isDialDigit(c)) {
            anyDigit = true;
            kept.push_back(c);
        } else if (isDialSign(c)) {
            kept.push_back(c);
        }
    }
    if (!anyDigit) return std::nullopt;
    return kTelephoneScheme + kept;
}

bool TelephoneCall::dial(const std::string& number) {
    platform::assertMainThread();
    const auto address = addressFor(number);
    if (!address) return false;
    return platform::Application::sharedApplication().openURL(*address);
}

}  // namespace lumora
