#pragma once

#include "Simulator/CloudState.h"

namespace lumora::sim {

// Controls of how the simulated service treats the next print job it
// creates, for the runner's `sim` command and the tests. Each applies once:
// the job created next takes it, and the one after is ordinary again. Each
// takes the state's lock itself.

// The sample release's fixed values: a person reads them off the job's page.
inline constexpr const char* kSampleReleaseCode = "482913";
inline constexpr const char* kSampleReleaseUser = "frontdesk-guest";

// The release of type `typeId` with the sample code and user and a text
// saying how that type is collected, valid `validSeconds` after the job
// turns ready.
SimJobRelease sampleRelease(int typeId, long long validSeconds);

// Once ready, the next job states `release`.
void releaseNextJob(CloudState& state, SimJobRelease release);
// The uploads of the next job are answered the given way.
void answerNextJobUploads(CloudState& state, SimUploadMode mode);

}  // namespace lumora::sim
