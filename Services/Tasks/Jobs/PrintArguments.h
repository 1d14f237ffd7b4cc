#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Runtime/Clock.h"
#include "Services/Tasks/Jobs/PrintableContentBase.h"
#include "Services/Tasks/Search/RequestLocation.h"

namespace lumora {

class LMDirectory;
class Service;

// One print job as a caller asks for it: destination, files, job options and
// the content source. It renders the form body with which the cloud service
// creates the job. The print task and the job creation write the timestamp,
// the directory (their own copy) and the acceptance into it while the job is
// created, on the print task's thread; the retail set-up changes `delivery`
// before the print task needs it.
class PrintArguments : public RequestLocation {
public:
    PrintArguments() = default;

    // The destination's directory; nothing means the service's directory.
    const std::shared_ptr<LMDirectory>& directory() const { return directory_; }
    void setDirectory(std::shared_ptr<LMDirectory> value) { directory_ = std::move(value); }
    const std::shared_ptr<Service>& service() const { return service_; }
    void setService(std::shared_ptr<Service> value) { service_ = std::move(value); }

    // Required by the body; the job creation sets it just before its request.
    const std::optional<platform::WallTime>& timestamp() const { return timestamp_; }
    void setTimestamp(std::optional<platform::WallTime> value) { timestamp_ = value; }

    const std::optional<std::string>& label() const { return label_; }
    void setLabel(std::optional<std::string> value) { label_ = std::move(value); }
    const std::optional<std::string>& desc() const { return desc_; }
    void setDesc(std::optional<std::string> value) { desc_ = std::move(value); }

    // Whether the directory's terms were agreed (2 = agreed).
    const std::optional<std::int64_t>& accepted() const { return accepted_; }
    void setAccepted(std::optional<std::int64_t> value) { accepted_ = value; }

    // latitude, longitude, accuracy: RequestLocation.

    // Kept for callers; the body sends the service's ServiceHash instead.
    const std::optional<std::string>& hash() const { return hash_; }
    void setHash(std::optional<std::string> value) { hash_ = std::move(value); }

    // The files to print, in order.
    const std::vector<std::shared_ptr<PrintableContentBase>>& files() const { return files_; }
    std::vector<std::shared_ptr<PrintableContentBase>>& mutableFiles() { return files_; }
    void setFiles(std::vector<std::shared_ptr<PrintableContentBase>> value) { files_ = std::move(value); }

    // Kept for callers; not part of the body.
    const std::optional<std::string>& settings() const { return settings_; }
    void setSettings(std::optional<std::string> value) { settings_ = std::move(value); }

    const std::optional<std::string>& password() const { return password_; }
    void setPassword(std::optional<std::string> value) { password_ = std::move(value); }

    // The content-source identifier (ContentSourceId).
    const std::optional<std::string>& source() const { return source_; }
    void setSource(std::optional<std::string> value) { source_ = std::move(value); }

    bool notifyEmail() const { return notifyEmail_; }
    void setNotifyEmail(bool value) { notifyEmail_ = value; }

    // 1, or 3 for retail photo orders.
    std::int32_t delivery() const { return delivery_; }
    void setDelivery(std::int32_t value) { delivery_ = value; }
    // 1 to 99.
    std::int32_t nCopies() const { return nCopies_; }
    void setNCopies(std::int32_t value) { nCopies_ = value; }
    // JobColorMode, JobDuplexMode and JobMediaSize numbers; 0 = not set.
    std::int32_t color() const { return color_; }
    void setColor(std::int32_t value) { color_ = value; }
    std::int32_t duplex() const { return duplex_; }
    void setDuplex(std::int32_t value) { duplex_ = value; }
    std::int32_t collation() const { return collation_; }
    void setCollation(std::int32_t value) { collation_ = value; }
    std::int32_t mediaSize() const { return mediaSize_; }
    void setMediaSize(std::int32_t value) { mediaSize_ = value; }
    // Tells this request's notifications from those of every other job:
    // the job creation's first notification carries no job yet, so the
    // screen that asked can know its own job only by this number. Unique in
    // the process, never 0 (0 marks notifications of retried jobs).
    std::uint64_t requestToken() const { return requestToken_; }

    // The create-job form body; `isEnterprise` when the destination is an
    // enterprise directory (settings instead of the source). Two calls on an
    // unchanged object give the same text (the job creation renders it once
    // for the Content-Length header and again for the body). Throws
    // ProgrammingError "KVLumoraService" without a timestamp.
    std::string getFullQueryString(bool isEnterprise) const;
    // Answers an empty text.
    std::string getShortQueryString() const { return {}; }

    // The "filenames" list before encoding: for each file "\"name\"/size"
    // (the stored file's size in bytes, 0 when it is missing), with "/r"
    // when the service renders it, joined by ",".
    std::string fileNamesList() const;

    // A file name as the job lists it and the upload names it: without
    // double quotes and control characters, so that no name can end its
    // entry early and forge another entry, a size or the render flag.
    static std::string sanitisedFileName(const std::string& fileName);

private:
    std::shared_ptr<LMDirectory> directory_;
    std::shared_ptr<Service> service_;
    std::optional<platform::WallTime> timestamp_;
    std::optional<std::string> label_;
    std::optional<std::string> desc_;
    std::optional<std::int64_t> accepted_;
    std::optional<std::string> hash_;
    std::vector<std::shared_ptr<PrintableContentBase>> files_;
    std::optional<std::string> settings_;
    std::optional<std::string> password_;
    std::optional<std::string> source_;
    bool notifyEmail_ = false;
    std::int32_t delivery_ = 1;
    std::int32_t nCopies_ = 1;
    std::int32_t color_ = 0;
    std::int32_t duplex_ = 0;
    std::int32_t collation_ = 0;
    std::int32_t mediaSize_ = 0;
    std::uint64_t requestToken_ = newRequestToken();
    static std::uint64_t newRequestToken();
};

}  // namespace lumora
