#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Runtime/Clock.h"

namespace lumora {

class JobInfo;

// The upload figures of one print job, kept apart from the data context: the
// upload thread writes them as the file records change, the progress timer
// reads them on the main thread. Thread-safe.
class PrintUploadProgress {
public:
    struct File {
        std::optional<std::int64_t> progress;  // whole percent; nothing before the first report
        std::uint64_t size = 0;                // bytes
    };
    // What one status 8 reports.
    struct Figures {
        std::int32_t numberOfFilesCompleted = 0;
        double totalBytes = 0.0;
        double uploadedBytes = 0.0;
        std::int32_t estimatedTimeRemaining = 0;
    };

    // The job's files, in the job's order (replaces what was there).
    void setFiles(std::vector<File> files);
    void setProgress(std::size_t index, std::optional<std::int64_t> percent);
    void setUploadStartedAt(std::optional<platform::WallTime> when);
    // How many files the current upload phase sends.
    std::int32_t numberOfFiles() const;
    void setNumberOfFiles(std::int32_t count);

    // Posts the figures at this moment as status 8 of `job` to the shared
    // facade's listeners.
    void postFigures(const std::shared_ptr<JobInfo>& job) const;

    // The figures at `now`.
    Figures figures(platform::WallTime now) const;

    // The arithmetic alone: sizes summed in 64 bits, bytes in double
    // precision (files over 2 GiB count fully), the estimate 0 where it has
    // no finite value (no rows, no progress, or a whole-number average of 0).
    static Figures compute(const std::vector<File>& files, std::optional<double> elapsedSeconds);

private:
    mutable std::mutex mutex_;
    std::vector<File> files_;
    std::optional<platform::WallTime> uploadStartedAt_;
    std::int32_t numberOfFiles_ = 0;
};

}  // namespace lumora
