/*
 * Turns protocol numbers into names, directory type texts into codes and image numbers into short
 * labels, all from constant tables in this file, so no call changes any state. The status and
 * severity names go through one lookup that answers "Unknown" for a number it can't find.
 * Authorization names come from statusName instead, after two values are held back.
 */
#include "Services/Helpers/PPLConfigurationConstants.h"

#include <array>
#include <utility>

namespace lumora {

namespace {

// Only a to z are folded, so bytes of non-ASCII letters must match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// Searches by value, not by index, so a table may have gaps: in kJobStatus the numbers jump from 4
// to 10, and 5 gives "Unknown".
template <std::size_t N>
std::string nameIn(const std::array<std::pair<int, std::string_view>, N>& table, int number) {
    for (const auto& [n, name] : table) {
        if (n == number) return std::string(name);
    }
    return "Unknown";
}

// The names serve as subscription keys as they stand, so editing a text here changes the key.
constexpr std::array<std::pair<int, std::string_view>, 15> kResponseStatus{{
    {0, "Ok"},
    {1, "Unauthorized"},
    {2, "NotAvailable"},
    {3, "ServerError"},
    {4, "ServiceSuspended"},
    {5, "Discontinued"},
    {6, "ServerTimeout"},
    {7, "ReuquestInvalid"},
    {8, "RedirectionRequested"},
    {9, "ServiceReset"},
    {10, "UserTagNeedsActivation"},
    {11, "AppIdNotAuthorized"},
    {12, "OperationNotAllowed"},
    {13, "PasswordMissmatch"},
    {14, "AuthenticationReset"},
}};

constexpr std::array<std::pair<int, std::string_view>, 4> kSeverity{{
    {0, "NotRelevant"},
    {1, "Information"},
    {2, "Warning"},
    {3, "Fatal"},
}};

constexpr std::array<std::pair<int, std::string_view>, 8> kJobStatus{{
    {1, "Created"},
    {2, "InProgress"},
    {3, "Processing"},
    {4, "Ready"},
    {10, "Cancelled"},
    {11, "Denied"},
    {12, "Aborted"},
    {13, "NotSupported"},
}};

}  // namespace

DirectoryTypeCode PPLConfigurationConstants::DirectoryType(std::optional<std::string_view> type) {
    // Only a missing type means ENTERPRISE. An empty text is present, matches no entry and gives
    // OTHER.
    if (!type) return DirectoryTypeCode::ENTERPRISE;
    static constexpr std::pair<std::string_view, DirectoryTypeCode> kTypes[] = {
        {"ENTERPRISE", DirectoryTypeCode::ENTERPRISE},
        {"PPL", DirectoryTypeCode::PPL},
        {"PARTNER", DirectoryTypeCode::PARTNER},
        {"LUMORA", DirectoryTypeCode::LUMORA},
        {"WIFI", DirectoryTypeCode::WIFI},
    };
    for (const auto& [name, code] : kTypes) {
        if (equalsIgnoringCase(*type, name)) return code;
    }
    return DirectoryTypeCode::OTHER;
}

std::string PPLConfigurationConstants::PPLResponseStatusString(int status) {
    return nameIn(kResponseStatus, status);
}

std::string PPLConfigurationConstants::PPLResponseStatusSeverityString(int severity) {
    return nameIn(kSeverity, severity);
}

std::string PPLConfigurationConstants::PPLPrintJobStatusString(int status) {
    return nameIn(kJobStatus, status);
}

std::string PPLConfigurationConstants::PPLAuthorizationStatusString(int status) {
    // The protocol's table has no name for the account resets (7, 8); the
    // listener's complete names are statusName's.
    const auto value = static_cast<PPLAuthorizationStatus>(status);
    if (value == PPLAuthorizationStatus::UserTagReset ||
        value == PPLAuthorizationStatus::EnterpriseUserTagReset) {
        return "Unknown";
    }
    return std::string(statusName(value));
}

std::string PPLConfigurationConstants::GetPPLImageName(int image) {
    // Each group: its letter, and how many images it holds; numbers run on
    // from one group to the next.
    static constexpr std::pair<char, int> kGroups[] = {
        {'a', 5}, {'b', 4}, {'c', 7}, {'d', 5}, {'e', 6}, {'f', 11}, {'g', 9}, {'h', 1}, {'i', 2},
    };
    // A negative number must be stopped here, because it would pass the first group's test: -1
    // would give "a0".
    if (image < 0) return "";
    int first = 0;
    for (const auto& [letter, count] : kGroups) {
        // first is the number of the group's first image. For 10 the groups a and b are passed,
        // first becomes 9, and 10 - 9 + 1 gives "c2". Changing a count renumbers every later
        // group.
        if (image < first + count) return std::string(1, letter) + std::to_string(image - first + 1);
        first += count;
    }
    return "";
}

}  // namespace lumora
