#include "tools/lumora-app/JobCommands.h"

#include <memory>
#include <mutex>
#include <tuple>

#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Shell/KV_LumoraAppDelegate.h"
#include "Jobs/Detail/JobDetailScreen.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/Store/FetchRequest.h"
#include "Platform/UI/Application.h"
#include "Services/DataModel/Capability.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Link.h"
#include "Services/DataModel/ServiceInfo.h"
#include "Services/DataModel/TransactionEntry.h"
#include "Services/Helpers/PPLConfigurationConstants.h"
#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/CommandText.h"

namespace lumora::app {

namespace {

constexpr const char* kJobUsage = "job [add|release|open ID]";
// The highest status a stored job takes: the service's are below 20, and a
// script may store one the application does not know.
constexpr long long kMostStatus = 999;
// The file types the public service states for its printers.
constexpr const char* kPublicFileTypes = "jpg,jpeg,png,pdf,txt,doc,docx";

// A job of the public directory, as the history keeps one, named after the
// place it was sent to, with the place's telephone and map links and one
// file.
CommandAnswer addJob(const CommandWords& w) {
    if (w.size() < 4) return kJobUsage;
    const auto status = wholeNumberWithin(w[3], 0, kMostStatus);
    if (!status) return "job status is a whole number from 0 to " + std::to_string(kMostStatus) + ": " + w[3];
    auto main = DataModelService::sharedDataModelService().managedObjectContext();
    auto job = main->insertNew<JobInfo>();
    job->setJobId(unquote(w[2]));
    job->setStatusCode(*status);
    if (w.size() > 4) job->setStatusMessage(joinUnquoted(w, 4));
    auto directory = DataAccessHelper::getDirectoryOfTypeOnContext("PPL", main);
    // Before its first sync the public directory states no file types, and
    // the page would warn that its file cannot be printed: it takes the
    // types its service states.
    if (auto capabilities = directory ? directory->Capabilities() : nullptr;
        capabilities && capabilities->FileTypesSupported().value_or("").empty())
        capabilities->setFileTypesSupported(std::string(kPublicFileTypes));
    job->setDirectory(directory);
    auto place = main->insertNew<ServiceInfo>();
    place->setName(std::string("Front desk printer"));
    place->setDisplay(std::string("Front Desk Printing, 100 Main Street"));
    for (const auto& [type, data, title] : {std::tuple{"PHONE", "+1 555 0100", "Call the front desk"},
                                            std::tuple{"MAP", "40.7128,-74.0060", "Map"}}) {
        auto link = main->insertNew<Link>();
        link->setType(std::string(type));
        link->setData(std::string(data));
        link->setText(std::string(title));
        place->addLinksObject(link);
    }
    job->setServiceInfo(place);
    auto file = main->insertNew<FileInfo>();
    file->setName(std::string("Quarterly report.pdf"));
    job->addFilesObject(file);
    if (!main->save()) return "job not stored";
    return std::nullopt;
}

// Gives a stored job a release: its type, when its code ends (seconds from
// now, or "none"), and its code and user. An external release (6) gets the
// checkout transaction of a secure page.
CommandAnswer releaseJob(const CommandWords& w) {
    if (w.size() < 5 || w.size() > 7) return kJobUsage;
    const auto type = wholeNumberWithin(w[3], 1, 6);
    if (!type) return "release type is 1 to 6: " + w[3];
    std::optional<long long> seconds;
    if (w[4] != "none") {
        seconds = wholeNumberWithin(w[4], -kMostReleaseSeconds, kMostReleaseSeconds);
        if (!seconds) return "seconds left are a whole number within ten years either way, or none: " + w[4];
    }
    auto main = DataModelService::sharedDataModelService().managedObjectContext();
    const auto id = unquote(w[2]);
    const auto jobs = main->fetch<JobInfo>(
        platform::FetchRequest("JobHistory", platform::Predicate::parse("JobId == %@", {id})));
    if (jobs.empty()) return "no job " + id;
    const auto& found = jobs.front();
    found->setReleaseTypeId(*type);
    found->setReleaseTypeText(std::string(*type == 5 ? "Sign in at the printer with your user and code"
                                                     : "Hold your card to the printer's reader"));
    found->setReleaseCodeExpiration(
        seconds ? std::optional(platform::Runtime::wallNow() + std::chrono::seconds(*seconds))
                : std::nullopt);
    if (w.size() > 5) found->setReleaseCode(unquote(w[5]));
    if (w.size() > 6) found->setReleaseUser(unquote(w[6]));
    if (*type == 6) {
        auto entry = main->insertNew<TransactionEntry>();
        entry->setType(std::string("FIN"));
        entry->setUrl(std::string("https://pay.example/checkout"));
        entry->setLabel(std::string("Check out"));
        found->addTransactionsObject(entry);
    }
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

// The state of the job on top, one line in the tracker's words.
CommandAnswer sayJobOnTop(AppSession& session) {
    session.settle();
    std::string line;
    {
        // What a background save brought is merged first, as the screens
        // read it.
        mergePendingSaves();
        std::lock_guard lock(appMergeLock());
        const auto job = jobOnTop();
        if (!job) return "no job on top: open the job list or a job's details";
        const auto status = static_cast<int>(job->StatusCode().value_or(0));
        line = "job " + job->JobId().value_or("(not created)") + ": " +
               PPLConfigurationConstants::PPLPrintJobStatusString(status);
    }
    session.say(line);
    return std::nullopt;
}

}  // namespace

Command jobCommand() {
    // Bare, it only looks, so its line is the last a walk prints; add and
    // open change the screen and describe it themselves.
    return {
        .name = "job",
        .usage = kJobUsage,
        .description =
            "the state of the job on top (its details, or the newest on the job list); add ID S [M]: "
            "store a job with status S (0 to 999) and message M; release ID T SECONDS|none [CODE [USER]]: "
            "give it a release of type T (1 to 6) ending that many seconds from now; open ID: its "
            "details, as its notification opens them",
        .minArguments = 0,
        .handler = [](AppSession& session, const CommandWords& w) -> CommandAnswer {
            if (w.size() == 1) return sayJobOnTop(session);
            CommandAnswer answer = w[1] == "add"       ? addJob(w)
                                   : w[1] == "release" ? releaseJob(w)
                                   : w[1] == "open"    ? openJob(w)
                                                       : kJobUsage;
            if (!answer) {
                session.settle();
                session.say(session.describe());
            }
            return answer;
        },
        .describesAfter = false,
        .picturedAfter = false,
        .startsStep = false};
}

}  // namespace lumora::app
