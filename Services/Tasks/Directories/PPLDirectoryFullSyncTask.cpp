/*
 * Synchronises a directory's saved services, directories and jobs with the server in one request.
 * The start hook clears leftovers from the store, getQueryString names the saved services and
 * remembers them in services_, and getParsers prepares the readers of the reply. Once the reply is
 * accepted, the job history and the services are pruned against it and the recommendation budget
 * is read from its header. services_, serviceParser_ and jobParser_ carry state between these
 * hooks, so the query and the parsers must be made before the reply hook runs.
 */
#include "Services/Tasks/Directories/PPLDirectoryFullSyncTask.h"

#include <unordered_set>

#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Link.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/ServiceInfo.h"
#include "Services/DataModel/Settings.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Helpers/StringHelper.h"
#include "Services/Helpers/TextCompare.h"
#include "Services/Listener/DirectorySyncDelegateArguments.h"
#include "Services/Parsers/DirectoryXmlParser.h"
#include "Services/Parsers/JobXmlParser.h"
#include "Services/Parsers/PPLResponseHeader.h"
#include "Services/Parsers/ReplyText.h"
#include "Services/Parsers/ServicesXmlParser.h"
#include "Services/Tasks/Executor/ReplyAcceptance.h"
#include "Services/Tasks/Executor/TaskEnvironment.h"
#include "Services/Tasks/Jobs/JobHistoryPruning.h"

namespace lumora {

namespace {

// Whether a saved service of a directory of `serviceType` may be named in a
// synchronisation of a directory of `syncType`.
bool mayName(const std::optional<std::string>& syncType, const std::optional<std::string>& serviceType) {
    if (equalsIgnoringCase(syncType, "ENTERPRISE")) {
        return equalsIgnoringCase(serviceType, "ENTERPRISE");
    }
    if (equalsIgnoringCase(syncType, "PPL") || equalsIgnoringCase(syncType, "PARTNER")) {
        // The public directory answers for its partners' services only.
        return equalsIgnoringCase(serviceType, "PARTNER");
    }
    // A sync type not handled above sets no limit.
    return true;
}

}  // namespace

HookResult PPLDirectoryFullSyncTask::onStartingTask() {
    Task::onStartingTask();
    // Runs before the request and saves on its own, so this clean-up stands even if the sync fails
    // later.
    removeOrphanJobs();
    postStatus(DirectorySyncStatus::Started);
    return HookResult::Done;
}

void PPLDirectoryFullSyncTask::removeOrphanJobs() {
    const auto own = context();
    if (!own) {
        return;
    }
    int deleted = 0;
    for (const auto& job : DataAccessHelper::getJobHistoryOnContext(own)) {
        if (!job->Directory()) {
            own->deleteObject(job);
            ++deleted;
        }
    }
    // The Settings row carries the mark that the wider clean-up below has been done; it is created
    // when the store has none yet.
    auto settings = DataAccessHelper::getFrameworkSettingsonContext(own);
    if (!settings) {
        settings = own->insertNew<Settings>();
    }
    // An unset mark counts as not done. Orphan jobs are looked for at each start, but the links
    // and summaries only while this mark is false.
    if (!settings->dbLeakCleanup().value_or(false)) {
        for (const auto& link : own->fetch<Link>(platform::FetchRequest(Link::kEntityName))) {
            if (!link->Service() && !link->ServiceInfo()) {
                own->deleteObject(link);
                ++deleted;
            }
        }
        // Directories' nearby summaries go too; the next list makes them again.
        for (const auto& summary :
             own->fetch<ServiceInfo>(platform::FetchRequest(ServiceInfo::kEntityName))) {
            if (!summary->JobInformation() && !summary->RequestJobInfo()) {
                own->deleteObject(summary);
                ++deleted;
            }
        }
        settings->setDbLeakCleanup(true);
    }
    if (deleted > 0) {
        if (own->save()) {
            own->processPendingChanges();
        }
    }
}

std::optional<std::string> PPLDirectoryFullSyncTask::getUrl() {
    return getDirectoryNetworkAddress() + "/sync/";
}

std::optional<std::string> PPLDirectoryFullSyncTask::getQueryString() {
    // Starts empty so that a repeated call does not name a service twice or leave an old one for
    // pruneServices to delete.
    services_.clear();
    const auto own = context();
    if (!own) {
        return std::nullopt;
    }
    const auto syncType = directory() ? directory()->Type() : std::nullopt;
    for (const auto& service : DataAccessHelper::getSavedServices(own)) {
        const auto owner = service->Directory();
        // A service needs a DirectoryId to be named, since that id is half of its item; one
        // without an owner directory is judged as having no type.
        if (!service->DirectoryId() ||
            (owner ? !mayName(syncType, owner->Type()) : !mayName(syncType, std::nullopt))) {
            continue;
        }
        services_.push_back(service);
    }
    // With nothing to name, the request carries no services parameter at all rather than an empty
    // one.
    if (services_.empty()) {
        return std::nullopt;
    }
    std::string query = "services=";
    const char* separator = "";
    for (const auto& service : services_) {
        // The separator is encoded with its item: the list travels as one
        // value ("P-7%2CP-9").
        query += StringHelper::stringUrlEncoded(std::string(separator) + service->DirectoryId().value_or("") +
                                                "-" + service->ServiceId().value_or(""));
        separator = ",";
    }
    return query;
}

bool PPLDirectoryFullSyncTask::jobWorkQueued() {
    const auto environment = this->environment();
    if (environment->jobPrintOperationCount() > 0) {
        return true;
    }
    for (const auto& operation : environment->informationSyncOperations()) {
        // Operations that are not task executors give null from the cast and are passed over.
        const auto executor = std::dynamic_pointer_cast<TaskExecutor>(operation);
        if (executor && executor->getTaskName() == "JobHistoryUpdateTask") {
            return true;
        }
    }
    return false;
}

std::optional<SectionParsers> PPLDirectoryFullSyncTask::getParsers() {
    directoryParser_ = std::make_shared<DirectoryXmlParser>();
    serviceParser_ = std::make_shared<ServicesXmlParser>();
    SectionParsers parsers{directoryParser_, serviceParser_};
    // jobParser_ must not survive from an earlier call: it stays null while job work is queued,
    // and then the jobs in the reply get no parser.
    jobParser_.reset();
    if (!jobWorkQueued()) {
        jobParser_ = std::make_shared<JobXmlParser>();
        parsers.push_back(jobParser_);
    }
    for (const auto& parser : parsers) {
        parser->setContext(context());
        parser->setDirectory(directory());
    }
    return parsers;
}

HookResult PPLDirectoryFullSyncTask::onBeforeSavingDataMessageHeaders(XmlParserHelper&,
                                                                      PPLResponseMessage& message) {
    // Must come first: the steps below delete rows and change the account on the strength of the
    // reply.
    if (!isAcceptedReply(message)) {
        // Nothing of the reply is saved; the cancel hook reports the failure.
        executor()->cancelTaskWithError(true);
        return HookResult::Done;
    }
    JobHistoryPruning::pruneUnlistedJobs(
        directory(), jobParser_ ? jobParser_->jobs() : std::vector<std::shared_ptr<JobInfo>>{}, context());
    pruneServices();
    readRecommendationBudget(message);
    postStatus(DirectorySyncStatus::Done);
    return HookResult::Done;
}

void PPLDirectoryFullSyncTask::pruneServices() {
    // Services are matched by object address, not by id, so the parser has to return the context's
    // own objects for services already saved.
    std::unordered_set<const Service*> met;
    if (serviceParser_) {
        for (const auto& service : serviceParser_->services()) {
            met.insert(service.get());
        }
    }
    for (const auto& service : services_) {
        // Only services named in the query can go. One that was named, is absent from the reply
        // and tests false for Secure is deleted; a saved service left out of the query is never
        // touched here.
        if (met.count(service.get()) == 0 && !service->Secure()) {
            context()->deleteObject(service);
        }
    }
}

void PPLDirectoryFullSyncTask::readRecommendationBudget(PPLResponseMessage& message) {
    const auto account = executor()->getUserAccount();
    const auto& header = message.pplHeaders();
    const auto& tags = header ? header->infoTags() : std::nullopt;
    if (!account || !tags) {
        return;
    }
    for (const auto& tag : *tags) {
        const std::string& data = tag->infoData();
        if (tag->infoType() == InfoTagType::RecommendationBudget) {
            // The data reads "current/total", with anything after a second slash ignored: "3/10/x"
            // gives 3 and 10. Without a slash the tag is skipped and the account keeps its values.
            const auto slash = data.find('/');
            if (slash == std::string::npos) {
                continue;
            }
            const auto rest = std::string_view(data).substr(slash + 1);
            account->setRecommendationCurrentBudget(
                ReplyText::integer(std::string_view(data).substr(0, slash)));
            account->setRecommendationTotalBudget(ReplyText::integer(rest.substr(0, rest.find('/'))));
        } else if (tag->infoType() == InfoTagType::RecommendationResetDays) {
            account->setRecommendationResetDays(ReplyText::integer(data));
        }
    }
}

HookResult PPLDirectoryFullSyncTask::onCancelingTask() {
    postStatus(DirectorySyncStatus::Failed);
    return HookResult::Done;
}

void PPLDirectoryFullSyncTask::postStatus(DirectorySyncStatus status) {
    auto arguments = std::make_shared<DirectorySyncDelegateArguments>();
    arguments->setDirectory(directory());
    arguments->setStatus(status);
    environment()->executeDelegate(&KVLumoraServiceProtocol::directorySyncStatusChange, arguments);
}

}  // namespace lumora
