#pragma once

namespace lumora::sim {

class CloudSimulator;

// The print-job paths, under the public ("/ppl"), enterprise ("/gd") and
// bare addresses:
//   PUT    .../job/<directory>/[<service>/]   create a job from the form body
//   POST   .../job/<job>                      one file as multipart/form-data
//   GET    .../job/process/<job>              close the job (transport query)
//   DELETE .../job/<job>                      cancel the job
//   GET    .../job/<job>                      the job's state
//   GET    .../job/                           every job
// Their data lives in CloudState::print.
void installPrintRoutes(CloudSimulator& simulator);

}  // namespace lumora::sim
