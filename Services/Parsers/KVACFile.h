#pragma once

#include <cstdint>
#include <string>

namespace lumora {

// One file that the access-control print server holds for the signed-in
// user until it is released at a printer. Plain value: the list screen keeps
// copies of the files the user picked.
class KVACFile {
public:
    const std::string& guid() const { return guid_; }
    void setGuid(std::string value) { guid_ = std::move(value); }
    const std::string& jobName() const { return jobName_; }
    void setJobName(std::string value) { jobName_ = std::move(value); }
    const std::string& applicationName() const { return applicationName_; }
    void setApplicationName(std::string value) { applicationName_ = std::move(value); }
    std::int32_t totalPages() const { return totalPages_; }
    void setTotalPages(std::int32_t value) { totalPages_ = value; }
    std::int32_t size() const { return size_; }
    void setSize(std::int32_t value) { size_ = value; }
    // As the server wrote it; the server's date format is its own.
    const std::string& submittedDate() const { return submittedDate_; }
    void setSubmittedDate(std::string value) { submittedDate_ = std::move(value); }

    bool operator==(const KVACFile&) const = default;

private:
    std::string guid_;
    std::string jobName_;
    std::string applicationName_;
    std::int32_t totalPages_ = 0;
    std::int32_t size_ = 0;
    std::string submittedDate_;
};

}  // namespace lumora
