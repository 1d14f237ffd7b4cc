/*
 * Reduces the migration to one of three outcomes, read through statusMigration(). The start
 * subscribes this task to the 403 Unauthorized pair, the main step settles accounts without an
 * e-mail, and for the others the parsed reply decides. A run that reaches neither decision reads
 * as kFailed.
 */
#include "Services/Tasks/Accounts/PinMigrationTask.h"

#include "Services/Connectivity/HttpRequestHeaders.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Helpers/StringHelper.h"
#include "Services/Listener/PPLResponseMessage.h"
#include "Services/Parsers/PPLResponseHeader.h"
#include "Services/Tasks/Executor/ReplyAcceptance.h"

namespace lumora {

namespace {

// Missing account, missing e-mail and empty e-mail all give nothing, so callers test one case.
std::optional<std::string> emailOf(const std::shared_ptr<UserAccount>& account) {
    if (!account || !account->Email() || account->Email()->empty()) {
        return std::nullopt;
    }
    return account->Email();
}

}  // namespace

HookResult PinMigrationTask::onStartingTask() {
    const auto result = AccountCallTask::onStartingTask();
    if (executor() != nullptr) {
        executor()->subscribeToStatusHttpAndPpl(this, 403, PPLResponseStatus::Unauthorized);
    }
    return result;
}

HookResult PinMigrationTask::onMain() {
    // An account without an e-mail has no PIN tag to move: there is nothing
    // the service could migrate, so the account counts as migrated without
    // a request.
    if (executor() != nullptr && !emailOf(executor()->getUserAccount())) {
        decide(kMigrated);
        return HookResult::Done;
    }
    return HookResult::NotImplemented;
}

HookResult PinMigrationTask::onBeforeHttpRequestHeaders(HttpConnectionBase&, HttpRequestHeaders& headers) {
    const auto email = emailOf(executor() != nullptr ? executor()->getUserAccount() : nullptr);
    headers.setPinMigration(StringHelper::MD5String(email.value_or("")));
    return HookResult::Done;
}

HookResult PinMigrationTask::onBeforeSavingDataMessageHeaders(XmlParserHelper&, PPLResponseMessage& message) {
    // A 404 is a refusal whatever its cloud status, and Unauthorized whatever the HTTP status; 200
    // with any other cloud status but Ok is kFailed.
    if (replyIs(message, 200, PPLResponseStatus::Ok)) {
        decide(kMigrated);
    } else if (message.statusCode() == 404 || cloudStatusOf(message) == PPLResponseStatus::Unauthorized) {
        decide(kRefused);
    } else {
        decide(kFailed);
    }
    return HookResult::Done;
}

// Both fields change together: the status starts as kMigrated, and only the flag keeps an
// undecided run from reading as success.
void PinMigrationTask::decide(int status) {
    statusMigration_ = status;
    decided_ = true;
}

}  // namespace lumora
