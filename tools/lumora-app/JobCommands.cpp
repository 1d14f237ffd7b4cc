#include "tools/lumora-app/JobCommands.h"

#include <memory>
#include <mutex>

#include "App/Kit/ServiceAccess.h"
#include "Jobs/Support/JobDetailScreen.h"
#include "Platform/UI/Application.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/Helpers/PPLConfigurationConstants.h"
#include "tools/lumora-app/AppSession.h"

namespace lumora::app {

namespace {

// The job whose detail screen is on top; on the job list, the newest job.
std::shared_ptr<JobInfo> jobOnTop() {
    auto top = platform::Application::sharedApplication().topViewController();
    if (!top) return nullptr;
    if (const auto* detail = dynamic_cast<const JobDetailScreen*>(top.get())) return detail->shownJob();
    if (top->className() != "JobHistoryViewController") return nullptr;
    auto main = DataModelService::sharedDataModelService().managedObjectContext();
    if (!main) return nullptr;
    platform::FetchRequest newest{"JobHistory"};
    newest.sortDescriptors = {platform::SortDescriptor{.key = "Timestamp", .ascending = false}};
    newest.fetchLimit = 1;
    const auto jobs = main->fetch<JobInfo>(newest);
    return jobs.empty() ? nullptr : jobs.front();
}

}  // namespace

Command jobCommand() {
    return {
        .name = "job",
        .usage = "job",
        .description = "print the state of the job on top (its detail screen, or the newest on the job list)",
        .minArguments = 0,
        .handler = [](AppSession& session, const CommandWords&) -> CommandAnswer {
            session.settle();
            std::string line;
            {
                // What a background save brought is merged first, as the
                // screens read it.
                mergePendingSaves();
                std::lock_guard lock(appMergeLock());
                const auto job = jobOnTop();
                if (!job) return "no job on top: open the job list or a job's details";
                const auto status = static_cast<int>(job->StatusCode().value_or(0));
                const std::string state = PPLConfigurationConstants::PPLPrintJobStatusString(status);
                line = "job " + job->JobId().value_or("(not created)") + ": " + state;
            }
            session.say(line);
            return std::nullopt;
        },
        .describesAfter = false,
        .picturedAfter = false,
        .startsStep = false};
}

}  // namespace lumora::app
