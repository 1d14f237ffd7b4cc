/*
 * Decides from a probed host's security level, scheme, fingerprint and trust mark which question a
 * person must answer, and builds the texts for it. kindFor picks the case; a certificate question
 * then takes its message from certificateMessage, which lays out the fingerprint and end date
 * through the formatting helpers, while a refusal has a popup of its own. Nothing here keeps
 * state: each answer depends on the arguments and the localised strings.
 */
#include "App/Kit/Screens/ServerTrustPrompt.h"

#include <cctype>
#include <ctime>

#include "App/Kit/Widgets/SmartPopup.h"
#include "App/Kit/Widgets/SmartPopupButton.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Graphics/Image.h"
#include "Services/Connectivity/HttpConnectionBase.h"
#include "Services/DataModel/HostSecurity.h"

namespace lumora {

ServerTrustPrompt::Kind ServerTrustPrompt::kindFor(const ProbedHost& host) {
    switch (host.securityLevel) {
        case HttpConnectionBase::kSecurityTrustedBySystem:
            return Kind::None;
        // Without a fingerprint there is nothing the trust could be bound to.
        case HttpConnectionBase::kSecurityAcceptedByApplication:
            // This test stands before the one on trusted, so a host marked trusted but lacking a
            // fingerprint is still refused.
            if (host.fingerprint.empty()) return Kind::Refused;
            return host.trusted ? Kind::None : Kind::Certificate;
        case HttpConnectionBase::kSecurityNotChecked:
            // The scheme is compared exactly: "http" leads to the question, while "https" or
            // "HTTP" at this level is refused.
            return host.scheme == "http" ? Kind::Unencrypted : Kind::Refused;
        // A level not named above ends in refusal, so a newly added one is refused until it gets
        // its own case.
        default:
            return Kind::Refused;
    }
}

std::string ServerTrustPrompt::certificateTitle() {
    return platform::localizedString("Untrusted certificate");
}

std::string ServerTrustPrompt::certificateMessage(const ProbedHost& host) {
    // One localised word fills in for a missing subject, issuer or end date, so the message keeps
    // all its lines.
    const auto unknown = platform::localizedString("unknown");
    std::string text = platform::localizedString("hint160");
    text += "\n\n" + platform::localizedString("Server") + ": " + host.host;
    text += "\n" + platform::localizedString("Subject") + ": " + host.subject.value_or(unknown);
    text += "\n" + platform::localizedString("Issuer") + ": " + host.issuer.value_or(unknown);
    text += "\nSHA-256:\n" + fingerprintLines(host.fingerprint);
    text += "\n" + platform::localizedString("Expires") + ": " +
            (host.expiry ? formatDate(*host.expiry) : unknown);
    return text;
}

std::string ServerTrustPrompt::unencryptedTitle() {
    return platform::localizedString("Connection not encrypted");
}

std::string ServerTrustPrompt::unencryptedMessage(const ProbedHost& host) {
    return platform::localizedString("hint161") + "\n\n" + platform::localizedString("Server") + ": " +
           host.host;
}

void ServerTrustPrompt::showRefusal() {
    auto cancel = SmartPopupButton::buttonWithTextAndBlock(cancelButton(), [](const std::string&) {});
    SmartPopup::instance().showWithTypeImageTitleMessageAndButtonBlocks(
        kSmartPopupTypeImage, platform::Image::imageNamed("icon_fails_small"),
        platform::localizedString("notification80"), platform::localizedString("notification84"), {cancel});
}

std::string ServerTrustPrompt::cancelButton() {
    return platform::localizedString("Cancel");
}
std::string ServerTrustPrompt::trustButton() {
    return platform::localizedString("Trust");
}
std::string ServerTrustPrompt::continueButton() {
    return platform::localizedString("Continue");
}

std::string ServerTrustPrompt::formatFingerprint(const std::string& hex) {
    // Only the length is checked, not that the characters are hex digits. An even length also
    // keeps hex[i + 1] below within the string.
    if (hex.size() != 64) return hex;
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        if (i > 0) out += ':';
        // toupper is undefined for negative values, which a plain char may hold, hence the cast to
        // unsigned char.
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(hex[i])));
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(hex[i + 1])));
    }
    return out;
}

std::string ServerTrustPrompt::fingerprintLines(const std::string& hex) {
    constexpr std::size_t kPairsPerLine = 8;
    const std::string pairs = formatFingerprint(hex);
    // A formatted fingerprint has 32 pairs and 31 colons, 95 characters against 64, so equal sizes
    // mean that formatFingerprint gave the text back unchanged.
    if (pairs.size() == hex.size()) return pairs;  // not a fingerprint: as it is
    std::string out;
    std::size_t pair = 0;
    // Each step of 3 passes two digits and their colon. Pair 8 starts at i = 24 and gets a line
    // break before it instead of a colon; the last pair starts at 93, giving four lines of 23
    // characters.
    for (std::size_t i = 0; i < pairs.size(); i += 3, ++pair) {
        if (pair > 0) out += pair % kPairsPerLine == 0 ? '\n' : ':';
        out += pairs.substr(i, 2);
    }
    return out;
}

std::string ServerTrustPrompt::formatDate(std::chrono::system_clock::time_point date) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm parts{};
    // gmtime_r breaks the time down in UTC, which the suffix in the format promises, and fills a
    // local structure rather than a shared one.
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}

}  // namespace lumora
