/*
 * Holds the per-file percentages, sizes and start time of an upload and turns them into the
 * numbers a progress notification carries. Each accessor locks the one mutex for its own duration.
 * Posting goes through figures, which hands the locked state to compute; compute touches no
 * members and can be exercised alone. The file count is set separately and need not equal the
 * length of the file list.
 */
#include "Services/Tasks/Jobs/PrintUploadProgress.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "Platform/Runtime/Runtime.h"
#include "Services/Helpers/LumoraTypes.h"
#include "Services/Listener/PrintJobDelegateArguments.h"
#include "Services/Tasks/Executor/TaskEnvironment.h"

namespace lumora {

void PrintUploadProgress::setFiles(std::vector<File> files) {
    std::lock_guard lock(mutex_);
    files_ = std::move(files);
}

void PrintUploadProgress::setProgress(std::size_t index, std::optional<std::int64_t> percent) {
    std::lock_guard lock(mutex_);
    // An index past the end of the current list is ignored, so a report that no longer matches the
    // list changes nothing.
    if (index < files_.size()) files_[index].progress = percent;
}

void PrintUploadProgress::setUploadStartedAt(std::optional<platform::WallTime> when) {
    std::lock_guard lock(mutex_);
    uploadStartedAt_ = when;
}

std::int32_t PrintUploadProgress::numberOfFiles() const {
    std::lock_guard lock(mutex_);
    return numberOfFiles_;
}

void PrintUploadProgress::setNumberOfFiles(std::int32_t count) {
    std::lock_guard lock(mutex_);
    numberOfFiles_ = count;
}

void PrintUploadProgress::postFigures(const std::shared_ptr<JobInfo>& job) const {
    // The mutex is not recursive, so it must not be held here: figures and numberOfFiles each take
    // it themselves. The delegate call also runs with it free.
    const auto now = figures(platform::Runtime::wallNow());
    auto arguments = std::make_shared<PrintJobDelegateArguments>();
    arguments->setStatus(PrintJobNotificationStatus::UploadProgress);
    arguments->setJob(job);
    arguments->setNumberOfFiles(numberOfFiles());
    arguments->setNumberOfFilesCompleted(now.numberOfFilesCompleted);
    arguments->setTotalBytes(now.totalBytes);
    arguments->setUploadedBytes(now.uploadedBytes);
    arguments->setEstimatedTimeRemaining(now.estimatedTimeRemaining);
    TaskEnvironment::installed()->executeDelegate(&KVLumoraServiceProtocol::printJobStatusChange, arguments);
}

PrintUploadProgress::Figures PrintUploadProgress::figures(platform::WallTime now) const {
    std::lock_guard lock(mutex_);
    std::optional<double> elapsed;
    if (uploadStartedAt_) elapsed = std::chrono::duration<double>(now - *uploadStartedAt_).count();
    return compute(files_, elapsed);
}

// Progress is averaged per file, not weighted by size. Files of 100 and 300 bytes at 100 and 50
// percent after 30 seconds give a sum of 150 and an average of 75, so 30 * 100 / 75 - 30 = 10
// seconds remain, and 400 * 150 / 2 / 100 = 300 bytes count as uploaded.
PrintUploadProgress::Figures PrintUploadProgress::compute(const std::vector<File>& files,
                                                          std::optional<double> elapsedSeconds) {
    Figures figures;
    std::int64_t progressSum = 0;
    std::uint64_t totalBytes = 0;
    for (const auto& file : files) {
        const auto progress = file.progress.value_or(0);
        progressSum += progress;
        if (progress == 100) ++figures.numberOfFilesCompleted;
        totalBytes += file.size;
    }
    figures.totalBytes = static_cast<double>(totalBytes);
    if (files.empty()) return figures;

    const auto rows = static_cast<std::int64_t>(files.size());
    // Integer division drops the fraction: a sum of 1 over 2 files gives 0, which the next check
    // keeps out of the divisor.
    const std::int64_t wholeAverage = progressSum / rows;
    double remaining = 0.0;
    if (elapsedSeconds && wholeAverage > 0) {
        remaining = *elapsedSeconds * 100.0 / static_cast<double>(wholeAverage) - *elapsedSeconds;
    }
    if (progressSum != 0 && remaining > 0 && wholeAverage != 100) {
        // Converting a double beyond the int32 range is undefined behaviour, so the cap must come
        // before the cast.
        const double capped =
            std::min(remaining, static_cast<double>(std::numeric_limits<std::int32_t>::max()));
        figures.estimatedTimeRemaining = static_cast<std::int32_t>(std::trunc(capped));
    }
    figures.uploadedBytes =
        figures.totalBytes * static_cast<double>(progressSum) / static_cast<double>(rows) / 100.0;
    return figures;
}

}  // namespace lumora
