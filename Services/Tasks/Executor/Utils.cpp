/*
 * Recognises one directory by its delivery methods and id, and shifts wall times by the GMT offset
 * in force at the call, not at the date converted.
 */
#include "Services/Tasks/Executor/Utils.h"

#include <ctime>

#include "Platform/Runtime/Runtime.h"
#include "Services/DataModel/Capability.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Helpers/TextCompare.h"

namespace lumora {

bool Utils::isMethod3Walgreens(const std::shared_ptr<LMDirectory>& directory) {
    if (!directory) return false;
    const auto capabilities = directory->Capabilities();
    if (!capabilities) return false;
    const auto methods = capabilities->contentDeliveryMethods();
    if (!methods || methods->find('3') == std::string::npos) return false;
    return equalsIgnoringCase(directory->DirectoryId(), "wgreens");
}

long Utils::currentGmtOffsetSeconds() {
    const std::time_t now = std::chrono::system_clock::to_time_t(platform::Runtime::wallNow());
    std::tm local{};
    // Fills the caller's own buffer, so concurrent calls share no static result; tm_gmtoff
    // includes daylight saving.
    localtime_r(&now, &local);
    return local.tm_gmtoff;
}

platform::WallTime Utils::convertDateToGMT(platform::WallTime date) {
    // At two hours east the offset is 7200, so 14:00 becomes 12:00; west of GMT it is negative and
    // the date moves later.
    return date - std::chrono::seconds(currentGmtOffsetSeconds());
}

platform::WallTime Utils::convertDateFromGMT(platform::WallTime date) {
    return date + std::chrono::seconds(currentGmtOffsetSeconds());
}

}  // namespace lumora
