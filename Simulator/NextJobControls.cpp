/*
 * Prepares how the simulated service treats the print job it creates next. One function builds a
 * sample release record, and two setters store a release or an upload mode in the shared
 * CloudState while holding its mutex, each replacing whatever an earlier call left there.
 */
#include "Simulator/NextJobControls.h"

#include <mutex>
#include <utility>

namespace lumora::sim {
namespace {

// How a printout of each release type is collected, in the words the
// job's page shows beside the type's icon.
const char* releaseTypeText(int typeId) {
    switch (typeId) {
        case 1:
            return "Enter the release code at the printer";
        case 2:
            return "Hold your badge to the printer's card reader";
        case 3:
            return "Enter the code or scan the printer's tag";
        case 4:
            return "Choose your job on the printer's screen";
        case 5:
            return "Sign in at the printer with your user and code";
        case 6:
            return "Pay online to release your prints";
        default:
            // A type outside 1 to 6 gets an empty text, not a null pointer, so the result can be
            // used as a string without a check.
            return "";
    }
}

}  // namespace

SimJobRelease sampleRelease(int typeId, long long validSeconds) {
    SimJobRelease release;
    release.typeId = typeId;
    release.typeText = releaseTypeText(typeId);
    release.code = kSampleReleaseCode;
    release.user = kSampleReleaseUser;
    release.validSeconds = validSeconds;
    return release;
}

void releaseNextJob(CloudState& state, SimJobRelease release) {
    std::lock_guard lock(state.mutex);
    state.print.nextJob.release = std::move(release);
}

void answerNextJobUploads(CloudState& state, SimUploadMode mode) {
    std::lock_guard lock(state.mutex);
    state.print.nextJob.upload = mode;
}

}  // namespace lumora::sim
