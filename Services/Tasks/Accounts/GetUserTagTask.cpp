#include "Services/Tasks/Accounts/GetUserTagTask.h"

#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Helpers/StringHelper.h"
#include "Services/Parsers/PPLResponseHeader.h"
#include "Services/Tasks/Executor/ReplyAcceptance.h"
#include "Services/Tasks/Executor/TaskEnvironment.h"

namespace lumora {

HookResult GetUserTagTask::onStartingTask() {
    startWithDirectory();
    return HookResult::Done;
}

bool GetUserTagTask::isFastEnrollment() const {
    return fastEnrollmentEmail_ && !fastEnrollmentEmail_->empty() && fastEnrollmentToken_ &&
           !fastEnrollmentToken_->empty();
}

std::optional<std::string> GetUserTagTask::getUrl() {
    std::string address = getDirectoryNetworkAddress() + "/auth/";
    if (isFastEnrollment()) {
        address += "create/" + StringHelper::stringUrlEncoded(*fastEnrollmentEmail_);
    }
    return address;
}

HookResult GetUserTagTask::onBeforeSavingDataMessageHeaders(XmlParserHelper&, PPLResponseMessage& message) {
    // The new tag travels only in the reply header's information: a 201
    // without the header, which would otherwise read as status 0, is no
    // sign-up.
    const auto& header = message.pplHeaders();
    if (!header || !replyIs(message, 201, PPLResponseStatus::Ok) || !directory() || !context()) {
        setStatus(PPLAuthorizationStatus::ErrorRequestingUserTag);
        return HookResult::Done;
    }
    // A sign-up always starts from a new account.
    if (auto old = directory()->UserAccount()) {
        directory()->setUserAccount(nullptr);
        context()->deleteObject(old);
    }
    auto fresh = context()->insertNew<UserAccount>();
    directory()->setUserAccount(fresh);
    if (fastEnrollmentEmail_) {
        fresh->setEmail(fastEnrollmentEmail_);
    }
    for (const auto& tag : header->infoTags().value_or(std::vector<std::shared_ptr<InfoTag>>{})) {
        const auto type = tag->infoType();
        if (type == InfoTagType::NewUserTagActivated || type == InfoTagType::NewUserTagNeedsActivation) {
            const bool active = type == InfoTagType::NewUserTagActivated;
            fresh->setUserTag(tag->infoData());
            // The tag belongs to the directory that issued it: only that
            // directory's account may take it over later.
            environment()->sharedValues().setCurrentUserTagForDirectory(tag->infoData(),
                                                                        directory()->DirectoryId());
            fresh->setIsActivated(active);
            setStatus(active ? PPLAuthorizationStatus::UserTagActivated
                             : PPLAuthorizationStatus::UserTagNotActivated);
        }
        // Any tag in the reply means the account was made with the current
        // PIN scheme, so it never needs migrating.
        fresh->setPinMigrated(true);
    }
    return HookResult::Done;
}

}  // namespace lumora
