#pragma once

#include <cstdint>
#include <memory>

#include "Services/Helpers/LumoraTypes.h"
#include "Services/Listener/DelegateArguments.h"

namespace lumora {

class JobSettings;

// Progress of a job-settings request. The task leaves jobSettings empty:
// listeners read the stored settings through the facade.
class JobSettingsDelegateArguments : public DelegateArguments {
public:
    // Left empty by the job-settings task.
    const std::shared_ptr<JobSettings>& jobSettings() const { return jobSettings_; }
    void setJobSettings(std::shared_ptr<JobSettings> value) { jobSettings_ = std::move(value); }
    JobSettingsRequestStatus status() const { return status_; }
    void setStatus(JobSettingsRequestStatus value) { status_ = value; }

private:
    std::shared_ptr<JobSettings> jobSettings_;
    JobSettingsRequestStatus status_ = JobSettingsRequestStatus::Failed;
};

}  // namespace lumora
