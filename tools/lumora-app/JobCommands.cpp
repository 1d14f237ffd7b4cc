#include "tools/lumora-app/JobCommands.h"

#include <charconv>

#include "App/Shell/KV_LumoraAppDelegate.h"
#include "Platform/UI/Application.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/ServiceInfo.h"
#include "tools/lumora-app/CommandText.h"

namespace lumora::app {

namespace {

constexpr const char* kJobUsage = "job add|open ID [S [M]]";

// A job of the public directory, as the history keeps one, named after the
// place it was sent to.
CommandAnswer addJob(const CommandWords& w) {
    if (w.size() < 4) return kJobUsage;
    std::int64_t status = 0;
    const auto& text = w[3];
    if (std::from_chars(text.data(), text.data() + text.size(), status).ec != std::errc{})
        return "job status is a number: " + text;
    auto main = DataModelService::sharedDataModelService().managedObjectContext();
    auto job = main->insertNew<JobInfo>();
    job->setJobId(unquote(w[2]));
    job->setStatusCode(status);
    if (w.size() > 4) job->setStatusMessage(joinUnquoted(w, 4));
    job->setDirectory(DataAccessHelper::getDirectoryOfTypeOnContext("PPL", main));
    auto place = main->insertNew<ServiceInfo>();
    place->setName(std::string("Front desk printer"));
    place->setDisplay(std::string("Front Desk Printing, 100 Main Street"));
    job->setServiceInfo(place);
    if (!main->save()) return "job not stored";
    return std::nullopt;
}

CommandAnswer openJob(const CommandWords& w) {
    if (w.size() != 3) return kJobUsage;
    auto shell = std::dynamic_pointer_cast<KV_LumoraAppDelegate>(
        platform::Application::sharedApplication().delegate());
    if (!shell) return "no application running";
    if (!shell->showJobDetailsWithJobId(unquote(w[2]))) return "no job " + unquote(w[2]);
    return std::nullopt;
}

}  // namespace

Command jobCommand() {
    return {.name = "job",
            .usage = kJobUsage,
            .description =
                "add: store a job with status S and message M; open: its details, as its "
                "notification opens them",
            .minArguments = 2,
            .handler = [](AppSession& session, const CommandWords& w) -> CommandAnswer {
                CommandAnswer answer = w[1] == "add" ? addJob(w) : w[1] == "open" ? openJob(w) : kJobUsage;
                if (!answer) session.settle();
                return answer;
            }};
}

}  // namespace lumora::app
