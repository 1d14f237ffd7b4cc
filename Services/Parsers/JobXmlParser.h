#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/Link.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/ServiceInfo.h"
#include "Services/DataModel/TransactionEntry.h"
#include "Services/DataModel/TransportData.h"
#include "Services/Parsers/Parser.h"
#include "Services/Parsers/RowsById.h"
#include "Services/Parsers/TempFileDescriptor.h"

namespace lumora {

// Turns the job elements of a reply ("/response/body/jobs/job") into
// "JobHistory" rows of the task's data context. A job already stored for the
// directory is updated in place: the lists the reply carries in full
// (messages, transport fields, transaction steps, suggestions) are rebuilt,
// and its files are matched by name and updated.
class JobXmlParser : public Parser {
public:
    static constexpr std::string_view kSection = "/response/body/jobs";

    std::string_view parseSection() const override { return kSection; }
    void startElementAttributes(std::string_view path, const XmlAttributes& attributes) override;
    void endElementText(std::string_view path, const std::string& text) override;

    // The stored job of that id (without regard to case when the directory
    // is found), or nothing. The type is not used.
    std::shared_ptr<JobInfo> getJobFromCacheDirectoryIdDirectoryType(const std::string& jobId,
                                                                     const std::string& directoryId,
                                                                     const std::string& directoryType);

    // The jobs of this reply, after any handed in before the parse.
    const std::vector<std::shared_ptr<JobInfo>>& jobs() const { return jobs_; }
    void setJobs(std::vector<std::shared_ptr<JobInfo>> jobs) { jobs_ = std::move(jobs); }
    std::shared_ptr<JobInfo> job() const { return jobs_.empty() ? nullptr : jobs_.back(); }
    void setJob(std::shared_ptr<JobInfo> job) { jobs_.push_back(std::move(job)); }

    // The service the job-creation task prints to; a job made by the parse
    // is attached to it.
    const std::shared_ptr<Service>& service() const { return service_; }
    void setService(std::shared_ptr<Service> service) { service_ = std::move(service); }

    // The records being filled (the last one started of each kind).
    const std::optional<TempFileDescriptor>& file() const { return file_; }
    void setFile(std::optional<TempFileDescriptor> file) { file_ = std::move(file); }
    const std::shared_ptr<ServiceInfo>& serviceInfo() const { return serviceInfo_; }
    void setServiceInfo(std::shared_ptr<ServiceInfo> value) { serviceInfo_ = std::move(value); }
    const std::shared_ptr<Link>& link() const { return link_; }
    void setLink(std::shared_ptr<Link> value) { link_ = std::move(value); }
    const std::shared_ptr<TransportData>& tData() const { return tData_; }
    void setTData(std::shared_ptr<TransportData> value) { tData_ = std::move(value); }
    const std::shared_ptr<TransactionEntry>& tEntry() const { return tEntry_; }
    void setTEntry(std::shared_ptr<TransactionEntry> value) { tEntry_ = std::move(value); }

private:
    void startJob(const XmlAttributes& attributes);
    void clearListsCarriedInFull(JobInfo& row);
    void startSummary(JobInfo& row);
    void startSuggestion(JobInfo& row);
    void endFile(JobInfo& row, const std::string& name);
    bool startSummaryElement(std::string_view relative, const XmlAttributes& attributes);
    bool endSummaryElement(std::string_view relative, const std::string& text);
    std::shared_ptr<LMDirectory> jobDirectory(const std::string& directoryId);
    bool isPublicDirectoryReply() const;

    std::vector<std::shared_ptr<JobInfo>> jobs_;
    std::shared_ptr<Service> service_;
    std::optional<TempFileDescriptor> file_;
    std::shared_ptr<ServiceInfo> serviceInfo_;
    std::shared_ptr<Link> link_;
    std::shared_ptr<TransportData> tData_;
    std::shared_ptr<TransactionEntry> tEntry_;
    std::int64_t xmlOrder_ = 0;
    RowsById<JobInfo> jobsById_;
    // How often each file name has come up in the current job element: the
    // n-th file of a name updates the n-th stored file of that name.
    std::unordered_map<std::string, std::size_t> fileNameUses_;
};

}  // namespace lumora
