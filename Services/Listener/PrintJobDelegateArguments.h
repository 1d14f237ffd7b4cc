#pragma once

#include <cstdint>
#include <memory>

#include "Services/Helpers/LumoraTypes.h"
#include "Services/Listener/DelegateArguments.h"

namespace lumora {

class JobInfo;

// The step a print task reached (status: a PrintJobNotificationStatus). Every
// status but JobCreated carries the job; the counters are for UploadProgress.
class PrintJobDelegateArguments : public DelegateArguments {
public:
    PrintJobNotificationStatus status() const { return status_; }
    void setStatus(PrintJobNotificationStatus value) { status_ = value; }
    // The job, an object of the posting task's data context.
    const std::shared_ptr<JobInfo>& job() const { return job_; }
    void setJob(std::shared_ptr<JobInfo> value) { job_ = std::move(value); }
    // Files the job uploads.
    std::int32_t numberOfFiles() const { return numberOfFiles_; }
    void setNumberOfFiles(std::int32_t value) { numberOfFiles_ = value; }
    // Files whose upload reached 100 percent.
    std::int32_t numberOfFilesCompleted() const { return numberOfFilesCompleted_; }
    void setNumberOfFilesCompleted(std::int32_t value) { numberOfFilesCompleted_ = value; }
    // Total size of the job's files in bytes.
    double totalBytes() const { return totalBytes_; }
    void setTotalBytes(double value) { totalBytes_ = value; }
    // Bytes uploaded so far.
    double uploadedBytes() const { return uploadedBytes_; }
    void setUploadedBytes(double value) { uploadedBytes_ = value; }
    // Seconds left of the upload; 0 when unknown or done.
    std::int32_t estimatedTimeRemaining() const { return estimatedTimeRemaining_; }
    void setEstimatedTimeRemaining(std::int32_t value) { estimatedTimeRemaining_ = value; }
    // The request token of the print arguments the job was submitted with
    // (PrintArguments::requestToken); 0 for retries and upload progress.
    std::uint64_t requestToken() const { return requestToken_; }
    void setRequestToken(std::uint64_t value) { requestToken_ = value; }

private:
    PrintJobNotificationStatus status_ = PrintJobNotificationStatus::ReadyWaitEnded;
    std::shared_ptr<JobInfo> job_;
    std::int32_t numberOfFiles_ = 0;
    std::int32_t numberOfFilesCompleted_ = 0;
    double totalBytes_ = 0.0;
    double uploadedBytes_ = 0.0;
    std::int32_t estimatedTimeRemaining_ = 0;
    std::uint64_t requestToken_ = 0;
};

}  // namespace lumora
