#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/ArchiveValue.h"

namespace platform {
class KeyedUnarchiver;
}

namespace lumora {

// One mail account the user configured for the e-mail source: the incoming
// server, how to sign in, protocol and connection security, and the provider
// preset it came from. Kept only inside the secure store (KeychainAppService),
// archived under the keys below.
//
// A fresh record has every text absent, both flags NO and both numbers 0
// (provider 0, protocol 0 = POP3).
class EmailAccount : public platform::ArchivedObject {
public:
    static constexpr const char* kArchiveClassName = "EmailAccount";

    EmailAccount() = default;

    // The account's identity inside the secure store: an upper-case UUID
    // text given when the account is first stored.
    const std::optional<std::string>& uniqueID() const { return uniqueID_; }
    void setUniqueID(std::optional<std::string> value) { uniqueID_ = std::move(value); }
    // The mail address, also the user name sent to the server.
    const std::optional<std::string>& emailAccount() const { return emailAccount_; }
    void setEmailAccount(std::optional<std::string> value) { emailAccount_ = std::move(value); }
    const std::optional<std::string>& emailPassword() const { return emailPassword_; }
    void setEmailPassword(std::optional<std::string> value) { emailPassword_ = std::move(value); }
    const std::optional<std::string>& emailHostname() const { return emailHostname_; }
    void setEmailHostname(std::optional<std::string> value) { emailHostname_ = std::move(value); }
    const std::optional<std::string>& emailDescription() const { return emailDescription_; }
    void setEmailDescription(std::optional<std::string> value) { emailDescription_ = std::move(value); }
    bool emailUseSSL() const { return emailUseSSL_; }
    void setEmailUseSSL(bool value) { emailUseSSL_ = value; }
    bool emailUseTLS() const { return emailUseTLS_; }
    void setEmailUseTLS(bool value) { emailUseTLS_ = value; }
    // EmailProviderCode: 0 Gmail, 1 Yahoo, 2 Hotmail, 3 MobileMe, 4 other, 5 AOL.
    std::int32_t emailProvider() const { return emailProvider_; }
    void setEmailProvider(std::int32_t value) { emailProvider_ = value; }
    // 1 IMAP, 0 POP3.
    std::int32_t emailProtocol() const { return emailProtocol_; }
    void setEmailProtocol(std::int32_t value) { emailProtocol_ = value; }

    // Copies everything but the uniqueID from `other` (how the secure store
    // updates a stored account in place).
    void copySettingsFrom(const EmailAccount& other);

    // Same fields, identity included.
    bool operator==(const EmailAccount& other) const;

    std::string archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    // Archives written before the TLS flag existed lack its key; such
    // accounts read with emailUseTLS YES.
    static std::shared_ptr<EmailAccount> initWithCoder(platform::KeyedUnarchiver& coder);

    // Makes the class readable from archives (shared registry); idempotent.
    static void registerArchiveClass();

private:
    std::optional<std::string> uniqueID_;
    std::optional<std::string> emailAccount_;
    std::optional<std::string> emailPassword_;
    std::optional<std::string> emailHostname_;
    std::optional<std::string> emailDescription_;
    bool emailUseSSL_ = false;
    bool emailUseTLS_ = false;
    std::int32_t emailProvider_ = 0;
    std::int32_t emailProtocol_ = 0;
};

}  // namespace lumora
