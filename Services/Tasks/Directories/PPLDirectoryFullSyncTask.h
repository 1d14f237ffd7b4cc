#pragma once

#include <memory>
#include <vector>

#include "Services/Helpers/LumoraTypes.h"
#include "Services/Tasks/Executor/Task.h"

namespace lumora {

class DirectoryXmlParser;
class JobXmlParser;
class Service;
class ServicesXmlParser;

// Brings one cloud directory's stored data up to date in one request: the
// directory list, the services the user keeps (favourites, last used,
// secure, services of jobs), the job list and the recommendation budget.
// Before the request it clears orphaned rows out of the store. Reports
// directorySyncStatusChange: Started, Done (the reply was applied), Failed.
class PPLDirectoryFullSyncTask : public Task {
public:
    HookResult onStartingTask() override;
    std::optional<std::string> getUrl() override;
    std::optional<std::string> getHttpMethod() override { return "GET"; }
    std::optional<std::string> getQueryString() override;
    std::optional<SectionParsers> getParsers() override;
    HookResult onBeforeSavingDataMessageHeaders(XmlParserHelper& parser,
                                                PPLResponseMessage& message) override;
    HookResult onCancelingTask() override;

    // Deletes jobs without directory; once per installation also links and
    // service summaries that nothing refers to. Saves at once when anything
    // was deleted (a save error is ignored).
    void removeOrphanJobs();

    // The services named in the request.
    const std::vector<std::shared_ptr<Service>>& services() const { return services_; }
    const std::shared_ptr<DirectoryXmlParser>& directoryParser() const { return directoryParser_; }
    const std::shared_ptr<ServicesXmlParser>& serviceParser() const { return serviceParser_; }
    // Present only when no print task or job-state update was queued when
    // the parsers were made: those own the stored jobs meanwhile.
    const std::shared_ptr<JobXmlParser>& jobParser() const { return jobParser_; }

private:
    bool jobWorkQueued();
    void pruneServices();
    void readRecommendationBudget(PPLResponseMessage& message);
    void postStatus(DirectorySyncStatus status);

    std::vector<std::shared_ptr<Service>> services_;
    std::shared_ptr<DirectoryXmlParser> directoryParser_;
    std::shared_ptr<ServicesXmlParser> serviceParser_;
    std::shared_ptr<JobXmlParser> jobParser_;
};

}  // namespace lumora
