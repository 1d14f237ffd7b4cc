#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Services/Helpers/LumoraTypes.h"

namespace lumora {

// The name tables of the cloud protocol's numbers, the names of the directory
// images, and a directory type text's number. Class operations only. Every
// name operation takes the number as it arrives (any int) and answers
// "Unknown" for numbers outside its table.
class PPLConfigurationConstants {
public:
    PPLConfigurationConstants() = delete;

    // The type text compared without regard to case with "ENTERPRISE", "PPL",
    // "PARTNER", "LUMORA" and "WIFI"; any other text is OTHER, and a missing
    // type counts as ENTERPRISE.
    static DirectoryTypeCode DirectoryType(std::optional<std::string_view> type);

    // These names are also the keys of the executor's status subscriptions.
    static std::string PPLResponseStatusString(int status);
    static std::string PPLResponseStatusSeverityString(int severity);
    static std::string PPLPrintJobStatusString(int status);
    static std::string PPLAuthorizationStatusString(int status);

    static std::string PPLResponseStatusString(PPLResponseStatus status) {
        return PPLResponseStatusString(toInt(status));
    }
    static std::string PPLResponseStatusSeverityString(PPLResponseSeverity severity) {
        return PPLResponseStatusSeverityString(toInt(severity));
    }
    static std::string PPLPrintJobStatusString(PPLPrintJobStatus status) {
        return PPLPrintJobStatusString(toInt(status));
    }
    static std::string PPLAuthorizationStatusString(PPLAuthorizationStatus status) {
        return PPLAuthorizationStatusString(toInt(status));
    }

    // Image numbers 0 to 49 are named by a group letter and a position within
    // the group ("a1" ... "i2"); any other number gives "".
    static std::string GetPPLImageName(int image);
};

}  // namespace lumora
