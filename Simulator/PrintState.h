#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Runtime/Clock.h"
#include "Simulator/CheckoutState.h"

namespace lumora::sim {

// How a printout is collected once its job is ready: the release type (an
// id and its text), the code and the user the service issued, and how long
// the code stays valid.
struct SimJobRelease {
    int typeId = 0;
    std::string typeText;
    std::string code;
    std::string user;
    // Seconds of validity from the moment the job turns ready.
    long long validSeconds = 0;
    // When the code stops being valid, in milliseconds since 1970 on the
    // simulator's clock; 0 until the job is ready.
    long long expirationMs = 0;
};

// How the service answers the uploads of a job.
enum class SimUploadMode {
    Normal,
    // Each file is answered only after `kSlowUploadAnswer`.
    Slow,
    // The connection closes instead of the answer, for the first
    // `kDroppedUploads` uploads; later ones (a retry) go through.
    Drop,
};

// Long enough for a person (or the runner) to watch the upload and cancel
// it, and well inside the upload's own 60 silent seconds, after which the
// application would give the attempt up.
inline constexpr platform::Duration kSlowUploadAnswer = std::chrono::seconds(40);
// A print run tries each file twice: two closed connections end it with
// the job incomplete.
inline constexpr int kDroppedUploads = 2;

// What the next job created gets; the create takes it (one shot).
struct SimNextJob {
    std::optional<SimJobRelease> release;
    SimUploadMode upload = SimUploadMode::Normal;
};

// One file of a simulated print job.
struct SimPrintFile {
    std::string name;
    std::uint64_t size = 0;  // as the create request listed it
    bool received = false;
    std::uint64_t receivedBytes = 0;
};

// A print job the simulator created (PrintRoutes.cpp).
struct SimPrintJob {
    std::string jobId;
    std::string directoryId;
    std::string serviceId;
    int state = 1;
    std::vector<SimPrintFile> files;
    bool closed = false;
    bool cancelled = false;
    std::string closeQuery;
    // Transport rows (type, field) the job's replies list.
    std::vector<std::pair<std::string, std::string>> transports;
    int statePolls = 0;  // state requests since the close
    // The create request's "timestamp" (milliseconds since 1970) and
    // "delivery" fields.
    long long timestampMs = 0;
    int delivery = 0;
    // More fields of the create request, decoded, by name: "settings",
    // "source" and "notifyemail" when the request had them.
    std::map<std::string, std::string> createFields;
    // Stated once the job is ready (SimNextJob).
    std::optional<SimJobRelease> release;
    SimUploadMode upload = SimUploadMode::Normal;
    int uploadsDropped = 0;
};

// The print side of the simulated service, and how it behaves.
struct SimPrintState {
    std::map<std::string, SimPrintJob> jobs;
    int nextJobNumber = 1;
    // Transport rows (type, field) every new job gets (a retail job's
    // checkout address and cookies).
    std::vector<std::pair<std::string, std::string>> createTransports;
    // Directories whose jobs are released through a checkout page, by
    // directory id.
    std::map<std::string, SimExternalRelease> externalReleases;
    // Set by the controls (SimJobControls.h) for the next job created.
    SimNextJob nextJob;
    // The state a new job gets (1 or 2 accept it).
    int createState = 1;
    // The state the close moves a job to.
    int closeState = 3;
    // State requests after the close before a processing job is ready;
    // negative: never.
    int readyAfterPolls = 1;
    // What the requests carried, for tests: each create's "filenames" list
    // (decoded), and each upload's file name (decoded from its head) with the
    // number of header lines of its part.
    std::vector<std::string> createdFileLists;
    std::vector<std::string> uploadedNames;
    std::vector<int> uploadHeaderLines;
    // A multipart body that did not parse.
    int malformedUploads = 0;
};

}  // namespace lumora::sim
