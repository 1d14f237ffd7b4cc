#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Email/Model/EmailAccount.h"
#include "Platform/Foundation/ArchiveValue.h"

namespace platform {
class KeyedUnarchiver;
}

namespace lumora {

using EmailAccountList = std::vector<std::shared_ptr<EmailAccount>>;

// The one record of the secure store: the user's mail accounts, the Box
// refresh token, the Dropbox access record, the access-control print
// server's address and credentials, and the last-used-printer setting. Every
// field may be absent; archiving writes the nine older keys, absent ones
// included, and the Dropbox key only when it holds a value.
//
// fbToken, fbExpirationDate and salesForceServers are used by nothing: they
// are read and written again unchanged, so that what an older installation
// stored there survives every save.
class DataKeychain : public platform::ArchivedObject {
public:
    static constexpr const char* kArchiveClassName = "DataKeychain";

    DataKeychain() = default;

    const std::optional<std::string>& fbToken() const { return fbToken_; }
    void setFbToken(std::optional<std::string> value) { fbToken_ = std::move(value); }
    const std::optional<platform::ArchiveDate>& fbExpirationDate() const { return fbExpirationDate_; }
    void setFbExpirationDate(std::optional<platform::ArchiveDate> value) { fbExpirationDate_ = value; }
    // The mail accounts in the order they were added.
    const std::optional<EmailAccountList>& emails() const { return emails_; }
    std::optional<EmailAccountList>& emails() { return emails_; }
    void setEmails(std::optional<EmailAccountList> value) { emails_ = std::move(value); }
    const std::optional<platform::ArchiveList>& salesForceServers() const { return salesForceServers_; }
    void setSalesForceServers(std::optional<platform::ArchiveList> value) {
        salesForceServers_ = std::move(value);
    }
    const std::optional<std::string>& boxToken() const { return boxToken_; }
    void setBoxToken(std::optional<std::string> value) { boxToken_ = std::move(value); }
    // The linked Dropbox account's access record (token and account).
    const std::optional<std::string>& dropboxToken() const { return dropboxToken_; }
    void setDropboxToken(std::optional<std::string> value) { dropboxToken_ = std::move(value); }
    // The access-control print server as the user entered it.
    const std::optional<std::string>& kvacServer() const { return kvacServer_; }
    void setKvacServer(std::optional<std::string> value) { kvacServer_ = std::move(value); }
    const std::optional<std::string>& kvacUsername() const { return kvacUsername_; }
    void setKvacUsername(std::optional<std::string> value) { kvacUsername_ = std::move(value); }
    const std::optional<std::string>& kvacPassword() const { return kvacPassword_; }
    void setKvacPassword(std::optional<std::string> value) { kvacPassword_ = std::move(value); }
    const std::optional<bool>& useLastUsedPrinterAsDefault() const { return useLastUsedPrinterAsDefault_; }
    void setUseLastUsedPrinterAsDefault(std::optional<bool> value) { useLastUsedPrinterAsDefault_ = value; }

    std::string archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    static std::shared_ptr<DataKeychain> initWithCoder(platform::KeyedUnarchiver& coder);

    // Makes this class and EmailAccount readable from archives (shared
    // registry); idempotent.
    static void registerArchiveClasses();

    // The record as a keyed archive with itself as root, and back (nothing
    // when the bytes are no archive or their root is not a record).
    platform::Data archivedData() const;
    static std::shared_ptr<DataKeychain> fromArchivedData(const platform::Data& bytes);

private:
    std::optional<std::string> fbToken_;
    std::optional<platform::ArchiveDate> fbExpirationDate_;
    std::optional<EmailAccountList> emails_;
    std::optional<platform::ArchiveList> salesForceServers_;
    std::optional<std::string> boxToken_;
    std::optional<std::string> dropboxToken_;
    std::optional<std::string> kvacServer_;
    std::optional<std::string> kvacUsername_;
    std::optional<std::string> kvacPassword_;
    std::optional<bool> useLastUsedPrinterAsDefault_;
};

}  // namespace lumora
