#pragma once

#include "Services/Tasks/Accounts/AccountCallTask.h"

namespace lumora {

// Moves an account to the device-bound PIN, once: POST "/auth/migration/"
// with "X-Lumora-PINTag" (MD5 of the account's e-mail, upper-case hex) and
// "X-Lumora-NewPIN" (the device identifier). Started only by the executor,
// nested, before the first request of a task on a non-enterprise directory.
class PinMigrationTask : public AccountCallTask {
public:
    static constexpr int kMigrated = 0;
    static constexpr int kFailed = 1;
    // The service does not know the account or refuses it.
    static constexpr int kRefused = 2;

    PinMigrationTask() : AccountCallTask("POST") {}

    // kMigrated, kFailed or kRefused. Until a cloud reply decided, the
    // migration counts as failed: an exchange that broke off says nothing
    // about the account, and must not mark it migrated.
    int statusMigration() const { return decided_ ? statusMigration_ : kFailed; }

    bool skipsPinMigration() const override { return true; }
    HookResult onStartingTask() override;
    HookResult onMain() override;
    std::optional<std::string> getUrl() override { return directoryAddressWithPath("/auth/migration/"); }
    HookResult onBeforeHttpRequestHeaders(HttpConnectionBase& connection,
                                          HttpRequestHeaders& headers) override;
    // "Unauthorized" is an answer of the migration, not a reason to reset
    // the account from inside it: the executor acts on statusMigration.
    std::optional<bool> handleHttpPplStatus(PPLResponseMessage&) override { return false; }
    HookResult onBeforeSavingDataMessageHeaders(XmlParserHelper& parser,
                                                PPLResponseMessage& message) override;

private:
    void decide(int status);

    int statusMigration_ = kMigrated;
    bool decided_ = false;
};

}  // namespace lumora
